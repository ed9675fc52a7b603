/*
 * Turns the explanation of a verdict into a picture of the two trees, as Graphviz DOT text, and
 * into an HTML page around that picture. The listed edges, the reference edges and the edges that
 * the facts mark are first merged into one entry per edge number. The DOT writer then draws the
 * whole task if it is small, else only the surroundings of the facts, and takes each edge's look
 * from one constant table. The page gets its SVG from the caller; without one it shows the DOT
 * text instead.
 */
#include "jury/picture.h"

#include <algorithm>
#include <map>
#include <set>

namespace jury {

namespace {

// How each kind of edge is drawn, in one table.
enum class Line : std::uint8_t { both, listed_only, reference_only, exchange_unused, exchange_replaced, cycle };

struct LineLook {
    Line line;
    const char* colour;
    const char* attributes;
    const char* legend;
};

// The rows must stand in the order of the enum Line, since look() uses the enum value as the
// index. The legend texts go unescaped into the HTML-like label of the DOT graph, so they must
// stay free of &, < and >.
constexpr LineLook LOOKS[] = {
    {Line::both, "#000000", "penwidth=2", "listed and in the reference"},
    {Line::listed_only, "#1f5fbf", "penwidth=2", "listed only"},
    {Line::reference_only, "#888888", "style=dashed", "in the reference only"},
    {Line::exchange_unused, "#1a9a3a", "penwidth=3", "unused edge of the exchange, or the cheapest between groups"},
    {Line::exchange_replaced, "#d02020", "penwidth=3", "listed edge that it replaces"},
    {Line::cycle, "#e08000", "penwidth=3", "a cycle of listed edges"},
};

const LineLook& look(Line l) { return LOOKS[static_cast<int>(l)]; }

struct Drawn {
    FactEdge edge;
    Line line;
};

// The edges to draw: each of the two trees, the marks of the facts over
// them, each edge once with its strongest mark.
std::vector<Drawn> edges_to_draw(const Explanation& e) {
    // Keyed by edge number, so a later assignment replaces an earlier mark and the order of the
    // steps below is the order of strength. An edge in both trees starts as both, turns into cycle
    // if it lies on the cycle, and into exchange_replaced if the exchange removes it.
    std::map<std::int32_t, Drawn> by_number;
    std::set<std::int32_t> in_reference;
    for (const FactEdge& r : e.reference) in_reference.insert(r.k);
    for (const FactEdge& l : e.listed)
        by_number[l.k] = {l, in_reference.count(l.k) != 0 ? Line::both : Line::listed_only};
    // Only edges not yet in the map are added: a listed edge that is also in the reference has its
    // mark already.
    for (const FactEdge& r : e.reference)
        if (by_number.count(r.k) == 0) by_number[r.k] = {r, Line::reference_only};
    for (const FactEdge& c : e.cycle) by_number[c.k] = {c, Line::cycle};
    // The reference's exchange is drawn only when the explanation has no exchange of its own.
    const Exchange* x = e.exchange ? &*e.exchange : e.reference_exchange ? &*e.reference_exchange : nullptr;
    if (x != nullptr) {
        by_number[x->unused.k] = {x->unused, Line::exchange_unused};
        by_number[x->replaced.k] = {x->replaced, Line::exchange_replaced};
    }
    if (e.cheapest_between_groups)
        by_number[e.cheapest_between_groups->k] = {*e.cheapest_between_groups, Line::exchange_unused};
    std::vector<Drawn> drawn;
    for (const auto& [k, d] : by_number) drawn.push_back(d);
    return drawn;
}

// On a large task, the points that the facts are about: the cycle's, the
// exchange's path's (the replaced edge lies on it), the groups' borders,
// and the first unreached points.
std::set<std::uint32_t> points_of_facts(const Explanation& e, const std::vector<Drawn>& drawn) {
    std::set<std::uint32_t> points;
    // Plain tree edges add no points here; otherwise a large task would come back whole.
    for (const Drawn& d : drawn)
        if (d.line != Line::both && d.line != Line::listed_only && d.line != Line::reference_only) {
            points.insert(d.edge.a);
            points.insert(d.edge.b);
        }
    // At most 20 unreached points go in, so a forest that misses thousands still gives a readable
    // picture.
    for (std::size_t i = 0; i < e.unreached.size() && i < 20; ++i)
        points.insert(static_cast<std::uint32_t>(e.unreached[i]));
    // With no marked edge and no unreached point, the picture starts from point 1 instead of being
    // empty.
    if (points.empty()) points.insert(1);
    // Their neighbours in either tree, so that each point shows where it
    // hangs.
    std::set<std::uint32_t> around = points;
    // The test is against points, not around, so the growth stops after one step: on a path 1-2-3
    // with point 1 alone in the facts, 2 is added and 3 is not.
    for (const Drawn& d : drawn) {
        if (points.count(d.edge.a) != 0) around.insert(d.edge.b);
        if (points.count(d.edge.b) != 0) around.insert(d.edge.a);
    }
    return around;
}

std::string escaped_html(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Quotes and backslashes get a backslash before them, so the text cannot end the quoted DOT string
// early or form an escape such as \n.
std::string escaped_dot(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string picture_dot(const Explanation& e) {
    std::vector<Drawn> drawn = edges_to_draw(e);
    // Both limits must hold. The edge count is that of the edges to draw, not of all edges of the
    // task.
    const bool whole = e.nv <= PICTURE_POINTS_MAX && drawn.size() <= PICTURE_EDGES_MAX;
    std::set<std::uint32_t> points;
    if (whole) {
        for (std::int32_t p = 1; p <= e.nv; ++p) points.insert(static_cast<std::uint32_t>(p));
        for (const Drawn& d : drawn) {
            points.insert(d.edge.a);
            points.insert(d.edge.b);
        }
    } else {
        points = points_of_facts(e, drawn);
        // An edge stays only with both ends chosen, because DOT would create a missing end by
        // itself, as a node without the label and style set below.
        std::erase_if(drawn,
                      [&](const Drawn& d) { return points.count(d.edge.a) == 0 || points.count(d.edge.b) == 0; });
    }
    const std::set<std::int32_t> unreached(e.unreached.begin(), e.unreached.end());
    std::string dot = "graph explanation {\n";
    // The line break is appended after the escaping; escaped_dot would double its backslash and
    // show it as text.
    dot += "  label=\"" + escaped_dot(e.verdict) +
           (whole ? std::string() : "\\n(part of the task: the points of the facts and their neighbours)") + "\";\n";
    dot += "  labelloc=t; fontname=\"sans-serif\";\n";
    dot += "  node [shape=circle fontname=\"sans-serif\" fontsize=10 width=0.3];\n";
    dot += "  edge [fontname=\"sans-serif\" fontsize=9];\n";
    for (const std::uint32_t p : points) {
        dot += "  p" + std::to_string(p) + " [label=\"" + std::to_string(p) + "\"";
        if (unreached.count(static_cast<std::int32_t>(p)) != 0)
            dot += " style=filled fillcolor=\"#ffd0d0\" color=\"#d02020\"";
        dot += "];\n";
    }
    for (const Drawn& d : drawn) {
        // The label is the edge's number, then its cost: edge 3 of cost 15 reads "3: 15".
        dot += "  p" + std::to_string(d.edge.a) + " -- p" + std::to_string(d.edge.b) + " [label=\"" +
               std::to_string(d.edge.k) + ": " + std::to_string(d.edge.w) + "\" color=\"" + look(d.line).colour +
               "\" " + look(d.line).attributes + " tooltip=\"" + escaped_dot(look(d.line).legend) + "\"];\n";
    }
    // The legend: a line of each kind in its colour, one kind a row.
    dot +=
        "  legend [shape=none margin=0 fontsize=9 label=<<TABLE BORDER=\"1\" COLOR=\"#cccccc\" CELLBORDER=\"0\" "
        "CELLSPACING=\"1\">";
    // Each kind gets its row, even one that this picture does not use.
    for (const LineLook& l : LOOKS)
        dot += std::string("<TR><TD ALIGN=\"LEFT\"><FONT COLOR=\"") + l.colour + "\">" +
               (l.line == Line::reference_only ? "- - -" : "&#9473;&#9473;&#9473;") + "</FONT> " + l.legend +
               "</TD></TR>";
    dot += "</TABLE>>];\n}\n";
    return dot;
}

// The texts of the explanation pass through escaped_html, while the SVG goes in as markup, so the
// caller must hand over an SVG drawing or an empty string.
std::string explanation_page(const Explanation& e, const std::string& svg) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<title>mstjury explain</title>\n"
        "<style>body{font-family:sans-serif;margin:1.5em;color:#111;background:#fff}"
        "#verdict{font-size:1.3em;font-weight:bold}#facts li{margin:.3em 0;font-family:monospace}"
        "#picture svg{max-width:100%;height:auto;border:1px solid #ddd}</style>\n"
        "</head><body>\n";
    page += "<h1>Verdict</h1>\n<p id=\"verdict\">" + escaped_html(e.verdict) + "</p>\n";
    page += "<p id=\"meaning\">" + escaped_html(e.meaning) + "</p>\n";
    if (!e.diagnostic.empty()) {
        page += "<pre id=\"diagnostic\">";
        for (const std::string& l : e.diagnostic) page += escaped_html(l) + "\n";
        page += "</pre>\n";
    }
    page += "<h2>Facts</h2>\n<ul id=\"facts\">\n";
    for (const std::string& f : e.facts) page += "<li>" + escaped_html(f) + "</li>\n";
    page += "</ul>\n<h2>Picture</h2>\n<div id=\"picture\">\n";
    if (svg.empty()) {
        // The DOT text is escaped too: its legend holds TABLE and FONT tags that a browser would
        // otherwise read as HTML.
        page += "<p>" + escaped_html(NO_LAYOUT) + "</p>\n<pre>" + escaped_html(picture_dot(e)) + "</pre>\n";
    } else {
        // The SVG without its XML prologue and doctype, which HTML does not take.
        const std::size_t start = svg.find("<svg");
        // Text without an "<svg" is put in whole.
        page += start == std::string::npos ? svg : svg.substr(start);
    }
    page += "</div>\n</body></html>\n";
    return page;
}

}  // namespace jury
