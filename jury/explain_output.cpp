// explain's output: the lines, the JSON object, and the pictures' files.
#include <cstdio>

#include "jury/explain.h"
#include "jury/findings.h"
#include "jury/new_file.h"
#include "jury/picture.h"

namespace jury {

namespace {

std::string json_string(const std::string& text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        // Where plain char is signed, a byte such as 0xC3 is negative: without the cast it would
        // count as below 32 and index HEX out of range.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 32) {
            out += "\\u00";
            out += HEX[b >> 4];
            out += HEX[b & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json_edge(const FactEdge& e) {
    return "{\"edge\":" + std::to_string(e.k) + ",\"a\":" + std::to_string(e.a) + ",\"b\":" + std::to_string(e.b) +
           ",\"cost\":" + std::to_string(e.w) + "}";
}

std::string json_exchange(const Exchange& x) {
    return "{\"unused\":" + json_edge(x.unused) + ",\"replaced\":" + json_edge(x.replaced) +
           ",\"saving\":" + std::to_string(x.saving) + "}";
}

// EACH must return finished JSON text, since nothing is quoted or escaped here. No items give [],
// and a list of lists comes from calling json_list again inside EACH, as the groups do.
template <class T, class Each>
std::string json_list(const std::vector<T>& items, Each each) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ",";
        out += each(items[i]);
    }
    return out + "]";
}

// The test is for presence and not for value: a cost of 0 prints as 0, an absent one as null.
std::string json_number(const std::optional<std::uint64_t>& n) { return n ? std::to_string(*n) : "null"; }

}  // namespace

// The three costs are written even when unknown, as null, but the exchanges, the cycle, the
// groups, the token and the reference fault lose their key when there is nothing to tell, so a
// reader must test for those keys.
std::string explanation_json(const Explanation& e) {
    const auto number = [](std::int32_t p) { return std::to_string(p); };
    std::string j = "{";
    j += "\"verdict\":" + json_string(e.verdict);
    j += ",\"status\":" + std::to_string(e.status);
    j += ",\"checker_status\":" + std::to_string(e.checker_status);
    j += ",\"meaning\":" + json_string(e.meaning);
    j += ",\"diagnostic\":" + json_list(e.diagnostic, json_string);
    j += ",\"points\":" + std::to_string(e.nv) + ",\"edges\":" + std::to_string(e.ne);
    j += ",\"minimum_cost\":" + json_number(e.minimum_cost);
    j += ",\"reference_cost\":" + json_number(e.reference_cost);
    j += ",\"listed_cost\":" + json_number(e.listed_cost);
    if (e.exchange) j += ",\"exchange\":" + json_exchange(*e.exchange);
    if (!e.cycle.empty())
        j += ",\"cycle\":" + json_list(e.cycle, [](const FactEdge& f) { return std::to_string(f.k); });
    // A single group leaves the key out, just as no groups do.
    if (e.groups.size() > 1)
        j += ",\"groups\":" +
             json_list(e.groups, [&](const std::vector<std::int32_t>& g) { return json_list(g, number); });
    if (e.cheapest_between_groups) j += ",\"cheapest_between_groups\":" + json_edge(*e.cheapest_between_groups);
    if (e.token) {
        j += ",\"token\":{\"listing\":" + std::to_string(e.token->number) +
             ",\"text\":" + (e.token->shown.empty() ? std::string("null") : json_string(e.token->shown)) +
             ",\"line\":" + std::to_string(e.token->line) + ",\"offset\":" + std::to_string(e.token->offset) + "}";
    }
    if (!e.reference_fault.empty()) j += ",\"reference_fault\":" + json_string(e.reference_fault);
    if (e.reference_exchange) j += ",\"reference_exchange\":" + json_exchange(*e.reference_exchange);
    j += ",\"facts\":" + json_list(e.facts, json_string);
    return j + "}";
}

namespace {

// NAME replaced by BYTES; false, said on standard error, when it cannot be.
bool written_file(const char* name, const std::string& bytes) {
    // An empty string from replace_file means success; any other text is the reason for the
    // failure.
    const std::string why = replace_file(name, bytes);
    if (why.empty()) return true;
    std::fprintf(stderr, "mstjury: %s\n", why.c_str());
    return false;
}

}  // namespace

// Prints before it writes, so a file that fails does not cost the caller the explanation. A
// failure does not end the work either: the other files are still tried, and the status becomes 2
// in place of the one from explain_test.
int explain(const char* input, const char* output, const char* answer, bool as_json, const PictureFiles& files) {
    const Explanation e = explain_test(input, output, answer);
    if (as_json) {
        std::puts(explanation_json(e).c_str());
    } else {
        std::printf("%s\n", e.verdict.c_str());
        std::printf("meaning: %s\n", e.meaning.c_str());
        for (const std::string& l : e.diagnostic) std::printf("diagnostic: %s\n", l.c_str());
        for (const std::string& f : e.facts) std::printf("%s\n", f.c_str());
    }
    int status = e.status;
    const std::string dot = picture_dot(e);
    if (files.dot != nullptr && !written_file(files.dot, dot)) status = 2;
    std::string svg;
    if (files.svg != nullptr || (files.html != nullptr && lays_out_pictures())) {
        std::string why;
        if (!laid_out_svg(dot, svg, why)) {
            // For the page alone a failed layout is only reported: the status stays and the page
            // is still written below. It counts as a failure when the SVG itself was asked for.
            std::fprintf(stderr, "mstjury: no picture: %s\n", why.c_str());
            if (files.svg != nullptr) status = 2;
        }
    }
    if (files.svg != nullptr && !svg.empty() && !written_file(files.svg, svg)) status = 2;
    if (files.html != nullptr && !written_file(files.html, explanation_page(e, svg))) status = 2;
    return status;
}

}  // namespace jury
