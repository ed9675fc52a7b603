// The layout by Graphviz, in a build that found its library (libgvc).
#include "jury/picture.h"

#if MSTCHECK_GRAPHVIZ
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#endif

namespace jury {

const char* const NO_LAYOUT =
    "this mstjury was built without Graphviz: install libgraphviz-dev (tools/setup does) and build again for "
    "--svg and the picture in --html, or lay out the --dot file with Graphviz's dot: dot -Tsvg FILE.dot -o FILE.svg";

#if MSTCHECK_GRAPHVIZ

bool lays_out_pictures() { return true; }

// SVG is assigned only after a successful render and WHY only on a failure, so the other one keeps
// what the caller had in it. Each return first frees what was made up to then.
bool laid_out_svg(const std::string& dot, std::string& svg, std::string& why) {
    GVC_t* context = gvContext();
    Agraph_t* graph = agmemread(dot.c_str());
    if (graph == nullptr) {
        why = "Graphviz cannot read the picture's DOT";
        gvFreeContext(context);
        return false;
    }
    bool done = gvLayout(context, graph, "dot") == 0;
    if (done) {
        char* bytes = nullptr;
        unsigned int size = 0;
        done = gvRenderData(context, graph, "svg", &bytes, &size) == 0;
        // The buffer is Graphviz's own, so its SIZE bytes are copied out before it is freed.
        if (done) svg.assign(bytes, size);
        gvFreeRenderData(bytes);
        // Graphviz wants the layout freed while its graph is still open, and the context after
        // both. A failed layout skips this block.
        gvFreeLayout(context, graph);
    }
    if (!done) why = "Graphviz cannot lay out the picture (its dot layout or svg renderer is missing)";
    agclose(graph);
    gvFreeContext(context);
    return done;
}

#else

bool lays_out_pictures() { return false; }

bool laid_out_svg(const std::string&, std::string&, std::string& why) {
    why = NO_LAYOUT;
    return false;
}

#endif

}  // namespace jury
