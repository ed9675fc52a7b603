#include "jury/spanning_tree.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <utility>

#include "jury/point_groups.h"

namespace jury {

namespace {

constexpr std::uint64_t POSITION_MASK = 0xFFFFFFFFu;

// Sorts the N keys at KEYS by cost, keeping the order of equal costs: by
// stable passes of eleven bits, with SCRATCH of N keys. A pass whose digit is
// the same for every key is left out.
void sort_by_cost(std::uint64_t* keys, std::uint64_t* scratch, std::size_t n) {
    // The keys are distinct, so a comparison sort orders ties by position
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

// The tree as it grows, edge by edge, cheapest first.
class TreeEdges::Kruskal {
public:
    explicit Kruskal(std::int32_t points) : forest_(points), components_(points) {}

    bool done() const { return components_ <= 1; }

    // The edge at POSITION joins the tree unless it closes a cycle: true
    // when it does join.
    bool offer(std::uint32_t ends, std::uint32_t cost) {
        if (!forest_.join(static_cast<std::int32_t>(ends >> 16), static_cast<std::int32_t>(ends & 0xFFFFu)))
            return false;
        tree.cost += cost;
        --components_;
        return true;
    }

    std::vector<std::uint64_t> positions;  // of the tree's edges

    PointGroups& forest() { return forest_; }

    SpanningTree tree;
    std::vector<std::uint64_t> batch, scratch;  // cost << 32 | position

private:
    PointGroups forest_;
    std::int32_t components_;
};

TreeEdges::TreeEdges(std::int32_t points, std::size_t batch_limit)
    : points_(points),
      batch_limit_(std::max<std::size_t>(batch_limit, 1)),
      budget_(std::min(8 * static_cast<std::size_t>(points), batch_limit_)),
      top_counts_(BUCKETS) {}

std::int32_t TreeEdges::edge_at(std::uint64_t position) const {
    // The last gap at or before POSITION; the first edge always opens one,
    // since no edge is numbered 0.
    const auto after = std::upper_bound(gaps_.begin(), gaps_.end(), position,
                                        [](std::uint64_t p, const Gap& g) { return p < g.position; });
    const Gap& gap = *(after - 1);
    return static_cast<std::int32_t>(gap.edge + (position - gap.position));
}

void TreeEdges::new_block() {
    // A refusal goes where operator new takes one: to the new handler, else
    // std::bad_alloc.
    void* memory;
    while ((memory = platform::block_memory(sizeof(Block))) == nullptr) {
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
    blocks_.emplace_back(new (memory) Block);
    last_ = blocks_.back().get();
    free_ = BLOCK_EDGES;
}

SpanningTree TreeEdges::minimum_spanning_tree() {
    if (points_ == 0) return {};
    Kruskal k(points_);
    // The edges go to the tree cheapest first, a few ranges of cost at a
    // time, each batch taken from the whole list in one pass and sorted on
    // its own: most tasks have their tree within the first batch, so the
    // costly rest of the list is never sorted.
    take_ranges(k, 0, LOW_BITS, top_counts_);
    SpanningTree tree = std::move(k.tree);
    for (const std::uint64_t position : k.positions) tree.edges.push_back(edge_at(position));
    for (std::int32_t p = 2; p <= points_; ++p)
        if (k.forest().lead_of(p) != k.forest().lead_of(1)) tree.unjoined.push_back(p);
    std::sort(tree.edges.begin(), tree.edges.end());
    blocks_.clear();
    gaps_.clear();
    last_ = nullptr;
    free_ = 0;
    return tree;
}

void TreeEdges::take_ranges(Kruskal& k, std::uint64_t lo, int shift, const std::vector<std::uint32_t>& counts) {
    for (std::size_t first = 0; first < counts.size() && !k.done();) {
        const std::uint64_t from = lo + (std::uint64_t{first} << shift);
        if (counts[first] == 0) {
            ++first;
            continue;
        }
        if (counts[first] > budget_) {
            // Too many edges in one range for a batch: into finer ranges,
            // down to a single cost, whose edges are in order already.
            if (shift == 0) {
                take_one_cost(k, static_cast<std::uint32_t>(from));
            } else {
                const int finer = std::max(shift - (31 - LOW_BITS), 0);
                // As many ranges as cover this one, and no more.
                std::vector<std::uint32_t> finer_counts(std::size_t{1} << (shift - finer));
                const std::uint64_t width = std::uint64_t{1} << shift;
                for (std::size_t b = 0; b < blocks_.size(); ++b) {
                    const Block& block = *blocks_[b];
                    for (std::size_t i = 0; i < used(b); ++i) {
                        const std::uint64_t off = block.cost[i] - from;  // wraps for a cost below FROM
                        if (off < width) ++finer_counts[off >> finer];
                    }
                }
                take_ranges(k, from, finer, finer_counts);
            }
            ++first;
            continue;
        }
        std::size_t last = first;
        std::size_t n = counts[first];
        while (last + 1 < counts.size() && n + counts[last + 1] <= budget_) n += counts[++last];
        take_batch(k, from, lo + (std::uint64_t{last + 1} << shift) - 1, n);
        budget_ = std::min(budget_ * 4, batch_limit_);
        first = last + 1;
    }
}

void TreeEdges::take_batch(Kruskal& k, std::uint64_t lo, std::uint64_t hi, std::size_t n) {
    k.batch.resize(n);
    std::size_t taken = 0;
    const std::uint64_t width = hi - lo;
    for (std::size_t b = 0; b < blocks_.size() && taken < n; ++b) {
        const Block& block = *blocks_[b];
        const std::size_t count = used(b);
        const std::uint64_t base = std::uint64_t{b} << BLOCK_BITS;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t cost = block.cost[i];
            if (cost - lo <= width) k.batch[taken++] = (cost << 32) | (base + i);
        }
    }
    k.scratch.resize(n);
    sort_by_cost(k.batch.data(), k.scratch.data(), n);
    for (const std::uint64_t key : k.batch) {
        const std::uint64_t position = key & POSITION_MASK;
        const Block& block = *blocks_[position >> BLOCK_BITS];
        const std::size_t i = position & (BLOCK_EDGES - 1);
        if (k.offer(block.ends[i], block.cost[i])) k.positions.push_back(position);
        if (k.done()) return;
    }
}

void TreeEdges::take_one_cost(Kruskal& k, std::uint32_t cost) {
    for (std::size_t b = 0; b < blocks_.size() && !k.done(); ++b) {
        const Block& block = *blocks_[b];
        for (std::size_t i = 0; i < used(b) && !k.done(); ++i)
            if (block.cost[i] == cost && k.offer(block.ends[i], cost))
                k.positions.push_back((std::uint64_t{b} << BLOCK_BITS) + i);
    }
}

std::vector<std::int32_t> points_not_joined(std::int32_t points,
                                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ends) {
    PointGroups forest(points);
    const auto within = [points](std::uint32_t p) { return p >= 1 && p <= static_cast<std::uint32_t>(points); };
    for (const auto& [a, b] : ends)
        if (within(a) && within(b)) forest.join(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    std::vector<std::int32_t> unjoined;
    for (std::int32_t p = 2; p <= points; ++p)
        if (forest.lead_of(p) != forest.lead_of(1)) unjoined.push_back(p);
    return unjoined;
}

}  // namespace jury
