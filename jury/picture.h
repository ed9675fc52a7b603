// The picture of an explanation: the listed tree over the reference tree
// in Graphviz's DOT language, laid out as SVG by Graphviz's own library
// where the build has it, and one self-contained HTML page.
#pragma once

#include <string>

#include "jury/explain.h"

namespace jury {

// Past these, the picture holds the part around the facts: the points of
// the cycle, of the exchange's path and of the groups' borders.
inline constexpr std::int32_t PICTURE_POINTS_MAX = 1000;
inline constexpr std::size_t PICTURE_EDGES_MAX = 3000;

std::string picture_dot(const Explanation& e);

// Whether this build lays out pictures (Graphviz's libgvc found when it
// was built).
bool lays_out_pictures();
// What to do for the picture in a build without Graphviz.
extern const char* const NO_LAYOUT;

// DOT laid out as SVG; false, with WHY, when it cannot be.
bool laid_out_svg(const std::string& dot, std::string& svg, std::string& why);

// The page: the verdict, the facts, and the SVG inline.
std::string explanation_page(const Explanation& e, const std::string& svg);

}  // namespace jury
