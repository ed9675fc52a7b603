// What both fuzz targets share: cutting an input into sections, a private
// scratch directory, and stopping on a broken property so that libFuzzer
// keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Between the sections of an input. Three bytes 254 in a row mean nothing to
// the checker's reading rules, so a seed never needs them inside a file.
inline constexpr std::string_view SEPARATOR{"\xFE\xFE\xFE", 3};

// The first COUNT - 1 separators cut; the last section keeps the rest as it
// stands. Sections that the input does not reach are empty.
std::vector<std::string_view> sections(const std::uint8_t* data, std::size_t size, std::size_t count);

// A new directory of this process alone, on a memory file system when there
// is one; parallel fuzz jobs never see each other's files.
std::string private_directory();

void write_file(const std::string& path, std::string_view bytes);
// The whole file, or false when it cannot be read as a regular file.
bool read_file(const std::string& path, std::string& bytes);

// Prints what broke and aborts: libFuzzer then saves the input.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fuzz
