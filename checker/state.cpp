#include "checker/state.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "textio/runtime.h"

namespace checker {

State state;

void reset_state() {
    if (state.E != nullptr)
        textio::give_back_table(state.E, (static_cast<std::size_t>(state.E_LAST) + 1) * sizeof(EDGE));
    if (state.listing_stops != nullptr) textio::give_back_table(state.listing_stops, state.listing_stops_bytes);
    std::memset(static_cast<void*>(&state), 0, offsetof(State, listed_groups));
    state.reference_calls.clear();
    state.output_calls.clear();
    // Binding a file sets its position and end: the bytes a buffer keeps
    // from the last pass are never read.
    for (textio::TextFile* f : {&state.F0, &state.F1, &state.F2, &state.F})
        std::memset(static_cast<void*>(f), 0, offsetof(textio::TextFile, buffer));
    textio::io_error = 0;
}

}  // namespace checker
