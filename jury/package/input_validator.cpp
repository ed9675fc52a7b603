// The input validator of a problem package that mstjury writes: one task
// input on standard input, exit status 42 when it is a sound task in the
// strict form, 43 with the reason on standard error when it is not. A
// single file of its own, since the judge compiles it alone; mstjury
// compiles the same check in, to refuse a test before it goes into a
// package (MSTJURY_INPUT_CHECK_ONLY leaves main out).
//
// The strict form, which the checker reads as a jury means it: the line
// "NV NE", then NE lines "A B W", numbers in plain decimal (no sign, no
// leading zero), one space between them, each line ended by LF or CR LF
// (by LF alone where MSTJURY_LF_ONLY is defined: the 2025-09 package format
// wants Unix line ends in every text file), nothing after the last. NV in 1..4096, NE in 0..8386560, A and B in
// 1..NV, W in 0..2147483647, and every point joined to point 1: a task that
// has a minimum spanning tree.
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace mstjury_input {

struct Verdict {
    bool sound;
    std::string why;  // when not: what is wrong, and where
};

namespace detail {

constexpr std::int64_t POINTS_MAX = 4096;
constexpr std::int64_t EDGES_MAX = 8386560;
constexpr std::int64_t COST_MAX = 2147483647;

class Reader {
public:
    explicit Reader(std::FILE* in) : in_(in) {}

    int peek() {
        if (next_ == NONE) next_ = std::getc(in_);
        return next_;
    }
    void take() {
        if (peek() == '\n') ++line_;
        next_ = NONE;
    }
    long long line() const { return line_; }

private:
    static constexpr int NONE = -2;
    std::FILE* in_;
    int next_ = NONE;
    long long line_ = 1;
};

class Check {
public:
    Check(std::FILE* in, bool cr_lf_allowed) : r_(in), cr_lf_allowed_(cr_lf_allowed) {}

    Verdict run() {
        std::int64_t nv = 0, ne = 0;
        if (!number("NV", 1, POINTS_MAX, nv) || !space() || !number("NE", 0, EDGES_MAX, ne) || !line_end())
            return {false, why_};
        std::vector<std::int64_t> parent(static_cast<std::size_t>(nv) + 1);
        std::iota(parent.begin(), parent.end(), 0);
        const auto root = [&](std::int64_t p) {
            while (parent[p] != p) p = parent[p] = parent[parent[p]];
            return p;
        };
        std::int64_t parts = nv;
        for (std::int64_t k = 1; k <= ne; ++k) {
            std::int64_t a = 0, b = 0, w = 0;
            if (r_.peek() == EOF)
                return fail("the data ends after " + std::to_string(k - 1) + " of NE = " + std::to_string(ne) +
                            " edge lines");
            if (!number("A", 1, nv, a) || !space() || !number("B", 1, nv, b) || !space() ||
                !number("W", 0, COST_MAX, w) || !line_end())
                return {false, why_};
            const std::int64_t ra = root(a), rb = root(b);
            if (ra != rb) {
                parent[ra] = rb;
                --parts;
            }
        }
        if (r_.peek() != EOF) return fail("text after edge line " + std::to_string(ne) + ", the last that NE asks for");
        if (parts > 1) return {false, "the edges do not join all " + std::to_string(nv) + " points"};
        return {true, ""};
    }

private:
    Verdict fail(const std::string& what) {
        why_ = "line " + std::to_string(r_.line()) + ": " + what;
        return {false, why_};
    }

    bool number(const char* name, std::int64_t low, std::int64_t high, std::int64_t& value) {
        int digits = 0;
        value = 0;
        while (r_.peek() >= '0' && r_.peek() <= '9') {
            if (digits == 1 && value == 0) return fail(std::string(name) + " has a leading zero").sound;
            if (++digits > 10) return fail(std::string(name) + " has more than ten digits").sound;
            value = value * 10 + (r_.peek() - '0');
            r_.take();
        }
        if (digits == 0) return fail(std::string(name) + " is missing, or not a plain decimal number").sound;
        if (value < low || value > high)
            return fail(std::string(name) + " = " + std::to_string(value) + " is outside " + std::to_string(low) +
                        ".." + std::to_string(high))
                .sound;
        return true;
    }

    bool space() {
        if (r_.peek() != ' ') return fail("one space between the numbers expected").sound;
        r_.take();
        return true;
    }

    bool line_end() {
        if (cr_lf_allowed_ && r_.peek() == '\r') r_.take();
        if (r_.peek() != '\n') return fail("the line end expected after its numbers").sound;
        r_.take();
        return true;
    }

    Reader r_;
    bool cr_lf_allowed_;
    std::string why_;
};

}  // namespace detail

#if defined(MSTJURY_LF_ONLY)
inline constexpr bool CR_LF_ALLOWED = false;
#else
inline constexpr bool CR_LF_ALLOWED = true;
#endif

inline Verdict check(std::FILE* in, bool cr_lf_allowed = CR_LF_ALLOWED) {
    return detail::Check(in, cr_lf_allowed).run();
}

}  // namespace mstjury_input

#ifndef MSTJURY_INPUT_CHECK_ONLY
int main() {
    const mstjury_input::Verdict verdict = mstjury_input::check(stdin);
    if (verdict.sound) return 42;
    std::fprintf(stderr, "%s\n", verdict.why.c_str());
    return 43;
}
#endif
