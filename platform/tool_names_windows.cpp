/*
 * Converts names between UTF-16 and the bytes the tools see; both conversions to bytes share one
 * static buffer, so program_arguments and name_bytes must not run at once.
 */
#include "platform/tool_names.h"

#include <cstddef>

#include "platform/system_name.h"

namespace platform {
namespace {

// Word and bytes of the tools' own, apart from the checker's.
Word word;
WordBytes word_bytes;

}  // namespace

// The path copies the units before the temporary WideName that holds them is destroyed.
std::filesystem::path file_path(const char* name) { return WideName(name).get(); }

std::string name_bytes(const std::filesystem::path& name) {
    const std::wstring& units = name.native();
    const int n = bytes_of(units.c_str(), static_cast<int>(units.size()), word_bytes.bytes, sizeof word_bytes.bytes);
    return std::string(word_bytes.bytes, static_cast<std::size_t>(n));
}

std::FILE* open_stream(const char* name) { return _wfopen(WideName(name).get(), L"rb"); }

std::vector<std::string> program_arguments(int, char**) {
    std::vector<std::string> arguments;
    for (const WCHAR* p = next_word(GetCommandLineW(), word); p != nullptr; p = next_word(p, word)) {
        const int n = bytes_of(word.units, word.size, word_bytes.bytes, sizeof word_bytes.bytes);
        // Copied out here, since the next round overwrites both word and word_bytes.
        arguments.emplace_back(word_bytes.bytes, static_cast<std::size_t>(n));
    }
    return arguments;
}

}  // namespace platform
