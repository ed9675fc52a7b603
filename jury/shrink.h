// A failing test made small. Deleting edges alone stops at a spanning tree,
// where every further deletion disconnects the graph; contracting an edge
// (its end points made one, the edges between them dropped, the points
// numbered again) takes a point away and keeps the rest joined. So the steps
// are, in turn until none keeps the test failing: contractions, deletions,
// lower costs, and a plainer numbering of points and edges.
#pragma once

#include <cstdint>
#include <functional>

#include "jury/random_task.h"

namespace jury {

// Whether a candidate still fails: the caller makes it a test, proves it
// sound and judges the solution on it. Candidates whose points are not
// joined cannot be sound, and are not offered.
using StillFails = std::function<bool(const Graph&)>;

// Each kept candidate is smaller than the test before it: fewer points,
// fewer edges, a lower total cost, or, at the same of each, an edge list
// that comes first in the order of (A, B, W) lines.
Graph shrink(Graph failing, const StillFails& still_fails);

// The steps, each alone: the test as far as it takes it.
Graph contract_edges(Graph g, const StillFails& still_fails);
Graph delete_edges(Graph g, const StillFails& still_fails);
Graph lower_costs(Graph g, const StillFails& still_fails);
Graph renumber(Graph g, const StillFails& still_fails);

// True when every point of G is joined to every other.
bool joined(const Graph& g);

}  // namespace jury
