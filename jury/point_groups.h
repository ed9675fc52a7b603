// Points joined into groups by the edges taken so far (a union-find), for
// the jury's trees, the facts of a verdict and the shrinking of a test. The
// smallest point leads its group, so that a group's lead does not depend on
// the order of the joins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace jury {

class PointGroups {
public:
    // Points 0 .. LAST, each a group of its own.
    explicit PointGroups(std::int64_t last) : lead_(static_cast<std::size_t>(last) + 1) {
        std::iota(lead_.begin(), lead_.end(), 0);
    }

    std::int32_t lead_of(std::int32_t p) {
        while (lead_[static_cast<std::size_t>(p)] != p) {
            std::int32_t& up = lead_[static_cast<std::size_t>(p)];
            up = lead_[static_cast<std::size_t>(up)];
            p = up;
        }
        return p;
    }

    // False when A and B were in one group already.
    bool join(std::int32_t a, std::int32_t b) {
        a = lead_of(a);
        b = lead_of(b);
        if (a == b) return false;
        lead_[static_cast<std::size_t>(a < b ? b : a)] = a < b ? a : b;
        return true;
    }

private:
    std::vector<std::int32_t> lead_;
};

}  // namespace jury
