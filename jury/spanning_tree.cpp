#include "jury/spanning_tree.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace jury {

namespace {

constexpr std::uint64_t EDGE_MASK = 0xFFFFFFFFu;

class Forest {
public:
    explicit Forest(std::int32_t points) : parent_(static_cast<std::size_t>(points) + 1) {
        std::iota(parent_.begin(), parent_.end(), 0);
    }

    std::int32_t root(std::int32_t p) {
        while (parent_[p] != p) p = parent_[p] = parent_[parent_[p]];
        return p;
    }

    // False when A and B are joined already.
    bool join(std::int32_t a, std::int32_t b) {
        const std::int32_t ra = root(a), rb = root(b);
        if (ra == rb) return false;
        parent_[ra] = rb;
        return true;
    }

private:
    std::vector<std::int32_t> parent_;
};

// Sorts the N keys at KEYS by cost, keeping the order of equal costs: by
// stable passes of eleven bits, with SCRATCH of N keys. A pass whose digit is
// the same for every key is left out.
void sort_by_cost(std::uint64_t* keys, std::uint64_t* scratch, std::size_t n) {
    // The keys are distinct, so a comparison sort orders ties by edge number
    // too; below this size it is the faster.
    if (n < (std::size_t{1} << 14)) {
        std::sort(keys, keys + n);
        return;
    }
    constexpr int BITS = 11;
    constexpr std::size_t DIGITS = std::size_t{1} << BITS;
    std::uint64_t* from = keys;
    std::uint64_t* to = scratch;
    std::vector<std::size_t> place(DIGITS);
    for (int shift = 32; shift < 63; shift += BITS) {
        std::fill(place.begin(), place.end(), 0);
        for (std::size_t i = 0; i < n; ++i) ++place[(from[i] >> shift) & (DIGITS - 1)];
        if (std::find(place.begin(), place.end(), n) != place.end()) continue;
        std::size_t sum = 0;
        for (std::size_t& p : place) sum += std::exchange(p, sum);
        for (std::size_t i = 0; i < n; ++i) to[place[(from[i] >> shift) & (DIGITS - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys) std::copy(from, from + n, keys);
}

}  // namespace

TreeEdges::TreeEdges(std::int32_t points, std::int32_t room) : points_(points) {
    if (points == 0) return;
    keys_.reset(new std::uint64_t[static_cast<std::size_t>(room)]);
    ends_.reset(new std::uint32_t[static_cast<std::size_t>(room) + 1]);
}

SpanningTree TreeEdges::minimum_spanning_tree() {
    SpanningTree tree;
    if (points_ == 0) return tree;
    Forest forest(points_);
    std::int32_t components = points_;
    // The edges go to the tree cheapest first, a few buckets of cost at a
    // time, each batch taken from the whole list in one pass and sorted on
    // its own: most tasks have their tree within the first batch, so the
    // costly rest of the list is never sorted.
    std::vector<std::uint64_t> batch, scratch;
    std::size_t budget = 8 * static_cast<std::size_t>(points_);
    for (std::size_t first = 0; first < top_counts_.size() && components > 1; budget *= 4) {
        std::size_t last = first;
        std::size_t n = top_counts_[first];
        while (last + 1 < top_counts_.size() && n + top_counts_[last + 1] <= budget) n += top_counts_[++last];
        batch.resize(n);
        std::size_t taken = 0;
        for (std::size_t i = 0; i < count_ && taken < n; ++i) {
            const std::uint64_t bucket = keys_[i] >> (32 + LOW_BITS);
            if (bucket >= first && bucket <= last) batch[taken++] = keys_[i];
        }
        scratch.resize(n);
        sort_by_cost(batch.data(), scratch.data(), n);
        for (const std::uint64_t key : batch) {
            const auto edge = static_cast<std::int32_t>(key & EDGE_MASK);
            const std::uint32_t ends = ends_[static_cast<std::size_t>(edge)];
            if (!forest.join(static_cast<std::int32_t>(ends >> 16), static_cast<std::int32_t>(ends & 0xFFFFu)))
                continue;
            tree.edges.push_back(edge);
            tree.cost += key >> 32;
            if (--components == 1) break;
        }
        first = last + 1;
    }
    for (std::int32_t p = 2; p <= points_; ++p)
        if (forest.root(p) != forest.root(1)) tree.unjoined.push_back(p);
    std::sort(tree.edges.begin(), tree.edges.end());
    keys_.reset();
    ends_.reset();
    return tree;
}

std::vector<std::int32_t> points_not_joined(std::int32_t points,
                                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ends) {
    Forest forest(points);
    const auto within = [points](std::uint32_t p) { return p >= 1 && p <= static_cast<std::uint32_t>(points); };
    for (const auto& [a, b] : ends)
        if (within(a) && within(b)) forest.join(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    std::vector<std::int32_t> unjoined;
    for (std::int32_t p = 2; p <= points; ++p)
        if (forest.root(p) != forest.root(1)) unjoined.push_back(p);
    return unjoined;
}

}  // namespace jury
