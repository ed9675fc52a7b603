// Random tasks, drawn the same on every platform from a seed: mstgen's
// tests and the tests that mstjury stress runs a solution on.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jury {

// xoshiro256**, seeded through splitmix64: the same stream on every platform,
// which the library's distributions do not promise.
class Random {
public:
    explicit Random(std::uint64_t seed);
    std::uint64_t next();
    // Uniform in 0 .. n-1 for n >= 1 (Lemire's multiply, with rejection).
    std::uint64_t below(std::uint64_t n);
    // Uniform in LOW .. HIGH, LOW <= HIGH.
    std::int64_t between(std::int64_t low, std::int64_t high);

private:
    std::uint64_t s_[4];
};

template <typename T>
void shuffle(std::vector<T>& v, Random& rng) {
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[rng.below(i)]);
}

struct Edge {
    std::uint32_t w;
    std::uint16_t a;
    std::uint16_t b;
};

struct Graph {
    std::int64_t points;
    std::vector<Edge> edges;  // edge number K is edges[K - 1]
};

inline constexpr std::int64_t POINTS_MAX = 4096;
inline constexpr std::int64_t COST_MAX = 2147483647;
inline constexpr std::int64_t EDGES_MAX = 8386560;

constexpr std::int64_t pairs_of(std::int64_t points) { return points * (points - 1) / 2; }

// What a drawn graph looks like. The pairs (a random spanning tree, then
// distinct random pairs) come first; the edges that spanning-tree solutions
// get wrong are added on top of them, and each adds draws to the stream only
// when asked for, so that the pairs alone are drawn as they always were.
struct Shape {
    std::int64_t points = 10;
    std::int64_t pairs = 20;  // distinct pairs of points, points - 1 .. pairs_of(points)
    std::int64_t cost_max = 1000000000;
    std::int64_t repeats = 0;      // more edges between pairs drawn already, each of a cost of its own
    std::int64_t loops = 0;        // edges from a point to itself
    std::int64_t cost_values = 0;  // costs drawn from this many values of 0 .. cost_max: ties; 0, any cost
    std::int64_t zeros = 0;        // edges whose cost is then made 0

    std::int64_t edges() const { return pairs + repeats + loops; }
};

// Empty, or why SHAPE cannot be drawn (the bounds of the task's input).
std::string shape_fault(const Shape& shape);

// A connected graph of SHAPE, its edges in random order.
Graph random_graph(const Shape& shape, Random& rng);

// The task input: "NV NE", then one "A B W" line per edge.
std::string task_text(const Graph& g);

}  // namespace jury
