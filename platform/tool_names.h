// The tools' side of names (mstjury, mstgen): names of any length, the
// file system library, C streams. Apart from platform.h, and in files of
// their own, so that the checker and the adapters, which take names of at
// most NAME_MAX_BYTES bytes through platform.h alone, link none of it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The whole command line, the program's name first, each argument uncut in
// the bytes that command_argument gives, for the tools that take names of
// any length. On Windows the command line is read in UTF-16 and split by the
// checker's own rules; a name's bytes are the ANSI code page's when it
// converts exactly, else UTF-8, and every function here that takes a name
// gives the system that argument's exact UTF-16 form again.
std::vector<std::string> program_arguments(int argc, char** argv);

// NAME as the file system library takes it: on Windows its exact UTF-16 form.
std::filesystem::path file_path(const char* name);
// The other way: a name the file system library gave (a folder's entry) in
// the bytes that program_arguments gives.
std::string name_bytes(const std::filesystem::path& name);

// NAME opened for reading as a C stream, by its exact name as file_path
// gives it; null when it cannot be. No lock, no look: for a file that was
// just read through open_for_reading and is read again by a reader that
// takes a stream.
std::FILE* open_stream(const char* name);

}  // namespace platform
