# Writes a C++ source file that holds files as byte arrays: run by the build
# (jury/package/CMakeLists.txt), never by hand.
#
#   cmake -DOUTPUT=FILE.cpp -DNAMESPACE=ns -DFILES=NAME=PATH,NAME=PATH,... -P embed_files.cmake
#
# Each NAME becomes `extern const unsigned char NAME[]` with its bytes and
# `extern const std::size_t NAME_SIZE`.
cmake_minimum_required(VERSION 3.25)
foreach(variable OUTPUT NAMESPACE FILES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "embed_files.cmake: ${variable} is not set")
  endif()
endforeach()
string(REPLACE "," ";" FILES "${FILES}")
set(text "// Written by the build from the files it names; not to be edited.\n#include <cstddef>\n\nnamespace ${NAMESPACE} {\n")
foreach(pair IN LISTS FILES)
  string(FIND "${pair}" "=" at)
  string(SUBSTRING "${pair}" 0 ${at} name)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${pair}" ${from} -1 path)
  file(READ "${path}" bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
  string(APPEND text "extern const unsigned char ${name}[] = {\n${bytes}0};\n")
  string(APPEND text "extern const std::size_t ${name}_SIZE = ${size};\n")
endforeach()
string(APPEND text "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
