// mstjury explain: the checker's verdict on a test and a contestant output,
// given by the checker's own pass run inside the tool, and the facts behind
// it, computed on the task as that pass read it: a minimum spanning tree of
// the task, the path maximum in the listed tree, the groups that the listed
// edges make.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jury {

struct FactEdge {
    std::int32_t k = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::int32_t w = 0;
};

// An unused edge of the task that takes the place of a tree's edge: the
// tree stays a spanning tree and costs SAVING less.
struct Exchange {
    FactEdge unused;
    FactEdge replaced;
    std::uint64_t saving = 0;
};

// Where the contestant output stops being a list of edges: its token (or
// none, where a 0 is read at the end of the data), line and byte offset.
struct TokenFact {
    std::string shown;  // as mstjury quotes tokens, or empty
    std::int64_t line = 0;
    std::int64_t offset = 0;
    std::int64_t number = 0;  // which listing, from 1
};

// The whole of what explain tells, for the text, the JSON, the picture
// and the page.
struct Explanation {
    int status = 0;          // as validate's: 0 the jury's files are sound, 1 a fault of the jury's, 2 unreadable
    int checker_status = 0;  // 0 a verdict, 217 a stop
    std::string verdict;     // the report line in UTF-8, or the diagnostic's line 2
    std::vector<std::string> diagnostic;
    std::string meaning;  // what the verdict or the stop means for the jury
    std::vector<std::string> facts;

    std::int32_t nv = 0;
    std::int32_t ne = 0;
    bool graph_known = false;  // the pass read the whole task
    std::optional<std::uint64_t> minimum_cost;
    std::optional<std::uint64_t> reference_cost;
    std::optional<std::uint64_t> listed_cost;
    std::optional<Exchange> exchange;
    std::vector<FactEdge> cycle;
    std::vector<std::vector<std::int32_t>> groups;
    std::optional<FactEdge> cheapest_between_groups;
    std::optional<TokenFact> token;
    std::string reference_fault;
    std::optional<Exchange> reference_exchange;

    // For the picture: the listed and the reference edges (those of the
    // task), and the points that no listed edge joins to point 1.
    std::vector<FactEdge> listed;
    std::vector<FactEdge> reference;
    std::vector<std::int32_t> unreached;
};

Explanation explain_test(const char* input, const char* output, const char* answer);

// The same as one JSON object.
std::string explanation_json(const Explanation& e);

struct PictureFiles {
    const char* dot = nullptr;
    const char* svg = nullptr;
    const char* html = nullptr;
};

// Prints the explanation (as JSON with AS_JSON), writes the pictures asked
// for; the status.
int explain(const char* input, const char* output, const char* answer, bool as_json, const PictureFiles& files);

}  // namespace jury
