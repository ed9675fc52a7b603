/*
 * Turns a seed into a stream of numbers, and a Shape into a connected graph and its input text.
 * Random supplies the stream; Costs, drawn_edge, shuffle and random_graph share one Random by
 * reference, so adding, dropping or reordering a draw changes what follows for the same seed.
 * random_graph checks nothing itself: a shape must first get an empty answer from shape_fault, or
 * its loops and divisions may not end well. task_text then writes the finished graph, whose edge
 * order is the edge numbering.
 */
#include "jury/random_task.h"

#include <algorithm>

namespace jury {

namespace {

// K must be 1 .. 63: a shift by 64 is undefined. The calls here use 7 and 45.
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// The 128-bit product of A and B as its two halves, in 64-bit arithmetic
// alone: a 32-bit compiler has no 128-bit type.
void multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low) {
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Three terms below 2^32 cannot overflow 64 bits; what passes 32 bits is the carry into HIGH.
    // With A = B = 2^32 only p11 is 1, so HIGH is 1 and LOW 0.
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    low = (middle << 32) | (p00 & 0xFFFFFFFFu);
    high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// One bit per unordered pair of points, for drawing distinct pairs.
class PairSet {
public:
    // A full square of bits, rounded up to whole words, though index uses just the half with a <=
    // b: 2 MiB at 4096 points.
    explicit PairSet(std::int64_t points)
        : points_(points), bits_(static_cast<std::size_t>((points * points + 63) / 64)) {}
    bool insert(std::uint32_t a, std::uint32_t b) {
        const std::uint64_t i = index(a, b);
        const std::uint64_t mask = 1ull << (i % 64);
        if (bits_[i / 64] & mask) return false;
        bits_[i / 64] |= mask;
        return true;
    }
    bool contains(std::uint32_t a, std::uint32_t b) const {
        const std::uint64_t i = index(a, b);
        return (bits_[i / 64] >> (i % 64)) & 1;
    }

private:
    // Ordering the ends first makes (7, 3) and (3, 7) one bit: with 10 points, 2 * 10 + 6 = 26.
    // Points count from 1, so a 0 would wrap around.
    std::uint64_t index(std::uint32_t a, std::uint32_t b) const {
        if (a > b) std::swap(a, b);
        return static_cast<std::uint64_t>(a - 1) * static_cast<std::uint64_t>(points_) + (b - 1);
    }
    std::int64_t points_;
    std::vector<std::uint64_t> bits_;
};

// The costs of a drawn graph: any of 0 .. cost_max, or one of a few values
// of it, drawn first.
class Costs {
public:
    // The fixed values are drawn here, before any edge, and may coincide. With cost_values 0
    // nothing is drawn and values_ stays empty, which tells draw to use any cost.
    Costs(const Shape& shape, Random& rng) : max_(shape.cost_max), rng_(rng) {
        for (std::int64_t i = 0; i < shape.cost_values; ++i) values_.push_back(any());
    }
    std::uint32_t draw() { return values_.empty() ? any() : values_[rng_.below(values_.size())]; }

private:
    std::uint32_t any() { return static_cast<std::uint32_t>(rng_.below(static_cast<std::uint64_t>(max_) + 1)); }
    std::int64_t max_;
    Random& rng_;
    std::vector<std::uint32_t> values_;
};

// Takes the draw for the direction before the draws for the cost, for a loop too. The ends fit 16
// bits because points stop at 4096.
Edge drawn_edge(std::uint32_t a, std::uint32_t b, Costs& costs, Random& rng) {
    if (rng.below(2)) std::swap(a, b);
    return {costs.draw(), static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)};
}

void append_number(std::string& text, std::uint64_t v) {
    // 20 digits hold the largest 64-bit value. They come out lowest first and are appended in
    // reverse; the do loop runs once for 0, giving "0".
    char digits[20];
    int n = 0;
    do digits[n++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    while (n > 0) text += digits[--n];
}

}  // namespace

// The four words mix four different seeds through a one-to-one function, so at most one is zero.
// An all-zero state would yield zeros forever.
Random::Random(std::uint64_t seed) {
    for (auto& word : s_) {
        seed += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        word = z ^ (z >> 31);
    }
}

std::uint64_t Random::next() {
    // The result and t both need s_[1] from before the update, and each step below uses words
    // already changed above it, so the order is part of the generator.
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

std::uint64_t Random::below(std::uint64_t n) {
    // This is 2^64 mod n, 6 for n = 10. Rejecting that many low halves leaves each result equally
    // many draws; a power of two rejects none. N = 0 would divide by zero.
    const std::uint64_t limit = (0 - n) % n;
    for (;;) {
        std::uint64_t high, low;
        multiply(next(), n, high, low);
        if (low >= limit) return high;
    }
}

std::int64_t Random::between(std::int64_t low, std::int64_t high) {
    // The span HIGH - LOW must fit a signed 64-bit integer. For 3 .. 7, below(5) gives 0 .. 4.
    return low + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(high - low) + 1));
}

std::string shape_fault(const Shape& s) {
    if (s.points < 1 || s.points > POINTS_MAX) return "a task has 1 .. " + std::to_string(POINTS_MAX) + " points";
    if (s.pairs < s.points - 1 || s.pairs > pairs_of(s.points))
        return "a connected graph on " + std::to_string(s.points) + " points needs " + std::to_string(s.points - 1) +
               " .. " + std::to_string(pairs_of(s.points)) + " edges";
    if (s.cost_max < 0 || s.cost_max > COST_MAX) return "costs are 0 .. " + std::to_string(COST_MAX);
    if (s.repeats < 0 || s.loops < 0 || s.zeros < 0 || s.cost_values < 0) return "a count is negative";
    // Only a single point passes the test above with no pairs; random_graph would then call
    // below(0) for a repeat.
    if (s.repeats > 0 && s.pairs == 0) return "repeated edges need a pair of points to repeat";
    if (s.edges() > EDGES_MAX) return "a task has at most " + std::to_string(EDGES_MAX) + " edges";
    if (s.zeros > s.edges()) return "more zero costs than edges";
    return "";
}

// A random tree first, so the graph is connected whatever pairs follow. A
// dense graph draws the pairs it leaves out instead of those it keeps.
Graph random_graph(const Shape& shape, Random& rng) {
    const std::int64_t n = shape.points;
    const std::int64_t pairs = pairs_of(n);
    Costs costs(shape, rng);
    Graph g{n, {}};
    g.edges.reserve(static_cast<std::size_t>(shape.edges()));
    PairSet taken(n);
    std::vector<std::uint32_t> order(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
    shuffle(order, rng);
    // Each point in shuffled order hangs from one placed before it, which gives n - 1 edges and no
    // cycle.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const std::uint32_t a = order[i];
        const std::uint32_t b = order[rng.below(i)];
        taken.insert(a, b);
        g.edges.push_back(drawn_edge(a, b, costs, rng));
    }
    // Draws until the pair is no loop and new to both sets, so it ends only while such a pair is
    // left. The branches below keep the pairs drawn here to at most half of all.
    auto draw_pair = [&](PairSet& into) {
        for (;;) {
            const auto a = static_cast<std::uint32_t>(rng.below(static_cast<std::uint64_t>(n)) + 1);
            const auto b = static_cast<std::uint32_t>(rng.below(static_cast<std::uint64_t>(n)) + 1);
            if (a != b && !taken.contains(a, b) && into.insert(a, b)) return std::pair{a, b};
        }
    };
    // On 10 points there are 45 pairs: 20 wanted are drawn directly, while for 30 the 15 to leave
    // out are drawn.
    if (2 * shape.pairs <= pairs) {
        while (static_cast<std::int64_t>(g.edges.size()) < shape.pairs) {
            const auto [a, b] = draw_pair(taken);
            g.edges.push_back(drawn_edge(a, b, costs, rng));
        }
    } else {
        PairSet left_out(n);
        // Tree pairs are in taken, so draw_pair never leaves one out, and the graph stays
        // connected.
        for (std::int64_t i = shape.pairs; i < pairs; ++i) draw_pair(left_out);
        for (std::uint32_t a = 1; a <= n; ++a) {
            for (std::uint32_t b = a + 1; b <= n; ++b) {
                if (!taken.contains(a, b) && !left_out.contains(a, b)) g.edges.push_back(drawn_edge(a, b, costs, rng));
            }
        }
    }
    // Fixed before the repeats are added, so that each repeat copies a distinct pair and not an
    // earlier repeat.
    const std::size_t drawn_pairs = g.edges.size();
    for (std::int64_t i = 0; i < shape.repeats; ++i) {
        const Edge& e = g.edges[rng.below(drawn_pairs)];
        g.edges.push_back(drawn_edge(e.a, e.b, costs, rng));
    }
    for (std::int64_t i = 0; i < shape.loops; ++i) {
        const auto p = static_cast<std::uint32_t>(rng.below(static_cast<std::uint64_t>(n)) + 1);
        g.edges.push_back(drawn_edge(p, p, costs, rng));
    }
    // Distinct edges, each drawn from those not drawn yet.
    for (std::size_t i = 0; i < static_cast<std::size_t>(shape.zeros); ++i) {
        // The first i edges are zeroed already, and the swap picks from the rest. It needs zeros
        // <= edges, or below(0) is reached.
        std::swap(g.edges[i], g.edges[i + rng.below(g.edges.size() - i)]);
        g.edges[i].w = 0;
    }
    // Until now the zeroed edges stand first, and edge numbers would give them away.
    shuffle(g.edges, rng);
    return g;
}

std::string task_text(const Graph& g) {
    std::string text;
    // An estimate only: the longest line takes 21 bytes, and the string grows if needed.
    text.reserve(g.edges.size() * 16 + 16);
    append_number(text, static_cast<std::uint64_t>(g.points));
    text += ' ';
    append_number(text, g.edges.size());
    text += '\n';
    for (const Edge& e : g.edges) {
        append_number(text, e.a);
        text += ' ';
        append_number(text, e.b);
        text += ' ';
        append_number(text, e.w);
        text += '\n';
    }
    return text;
}

}  // namespace jury
