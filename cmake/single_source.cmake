# Writes one self-contained C++ source file from the project's sources: run by
# the build target single-sources (adapters/CMakeLists.txt), never by hand.
#
#   cmake -DTOP=SOURCE_DIR -DOUTPUT=FILE.cpp -DPORTABLE=a.cpp,b.cpp,...
#         -DPOSIX=... -DWINDOWS=... -P single_source.cmake
#
# The files of PORTABLE come first, then those of WINDOWS under
# `#if defined(_WIN32)` and those of POSIX under `#else`; each local include
# ("dir/name.h", relative to TOP) is replaced by the header itself where it
# is first met and dropped where it is met again, on each side of the #if
# alike. The sources are compiled with MSTCHECK_CAPTURE defined, as the
# adapters' libraries are. One translation unit holds them all: no two may
# give a name of the same namespace, their unnamed ones included, two
# meanings (the tests compile the result).
cmake_minimum_required(VERSION 3.25)
foreach(variable TOP OUTPUT PORTABLE POSIX WINDOWS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "single_source.cmake: ${variable} is not set")
  endif()
endforeach()
string(REPLACE "," ";" PORTABLE "${PORTABLE}")
string(REPLACE "," ";" POSIX "${POSIX}")
string(REPLACE "," ";" WINDOWS "${WINDOWS}")

# The text of TOP/PATH with its local includes put in, into the variable OUT;
# the headers already put in are in the global property single_seen.
function(expand path out)
  if(NOT EXISTS "${TOP}/${path}")
    message(FATAL_ERROR "single_source.cmake: no file ${TOP}/${path}")
  endif()
  file(READ "${TOP}/${path}" rest)
  string(REGEX REPLACE "#pragma once\n" "" rest "${rest}")
  set(done "")
  while(TRUE)
    string(REGEX MATCH "#include \"([^\"]+)\"[^\n]*\n" directive "${rest}")
    if(NOT directive)
      break()
    endif()
    set(header "${CMAKE_MATCH_1}")
    string(FIND "${rest}" "${directive}" at)
    string(LENGTH "${directive}" size)
    string(SUBSTRING "${rest}" 0 ${at} before)
    math(EXPR after "${at} + ${size}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(APPEND done "${before}")
    get_property(seen GLOBAL PROPERTY single_seen)
    if(NOT header IN_LIST seen)
      set_property(GLOBAL APPEND PROPERTY single_seen "${header}")
      expand("${header}" inner)
      string(APPEND done "// ---- ${header}\n${inner}// ---- end of ${header}\n")
    endif()
  endwhile()
  string(APPEND done "${rest}")
  set(${out} "${done}" PARENT_SCOPE)
endfunction()

# The files of LIST, each under a line naming it.
function(expand_all out)
  set(all "")
  foreach(path ${ARGN})
    set_property(GLOBAL APPEND PROPERTY single_seen "${path}")
    expand("${path}" text)
    string(APPEND all "\n// ==== ${path}\n${text}")
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

get_filename_component(name "${OUTPUT}" NAME)
get_filename_component(program "${OUTPUT}" NAME_WE)
set_property(GLOBAL PROPERTY single_seen "")
expand_all(portable ${PORTABLE})
get_property(seen_before_platform GLOBAL PROPERTY single_seen)
expand_all(windows ${WINDOWS})
set_property(GLOBAL PROPERTY single_seen "${seen_before_platform}")
expand_all(posix ${POSIX})

set(head "// ${name}: ${program}, the mstcheck checker in one source file.
//
// Generated from the mstcheck sources by the build target single-sources
// (cmake/single_source.cmake): do not edit it, change the sources and build.
// It needs the standard library and the operating system alone:
//
//   g++ -O2 -std=c++20 ${name} -o ${program}
//   i686-w64-mingw32-g++ -O2 -std=c++20 -static ${name} -o ${program}.exe
//
// Each part below starts with a line naming its file.
#define MSTCHECK_CAPTURE 1
")
file(WRITE "${OUTPUT}.new" "${head}${portable}\n#if defined(_WIN32)\n${windows}\n#else\n${posix}\n#endif\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
