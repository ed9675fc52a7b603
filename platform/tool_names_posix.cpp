/*
 * Names are plain bytes on POSIX, so each function hands them on unchanged, with no conversion and
 * no length limit.
 */
#include "platform/tool_names.h"

namespace platform {

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::filesystem::path file_path(const char* name) { return name; }

std::string name_bytes(const std::filesystem::path& name) { return name.string(); }

std::FILE* open_stream(const char* name) { return std::fopen(name, "rb"); }

}  // namespace platform
