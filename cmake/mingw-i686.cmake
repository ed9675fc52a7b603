# Cross build of the 32-bit Windows console checker with Debian's mingw-w64.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MINGW_PREFIX i686-w64-mingw32)
# Debian ships the compiler in a posix and a win32 thread model; the checker
# has one thread, so either serves.
find_program(MINGW_CXX NAMES ${MINGW_PREFIX}-g++-posix ${MINGW_PREFIX}-g++-win32 ${MINGW_PREFIX}-g++
             REQUIRED)
find_program(MINGW_WINDRES NAMES ${MINGW_PREFIX}-windres)
set(CMAKE_CXX_COMPILER ${MINGW_CXX})
if(MINGW_WINDRES)
  set(CMAKE_RC_COMPILER ${MINGW_WINDRES})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Only Windows' own DLLs at run time: the compiler's run-time libraries go
# into the .exe. The edge table takes up to 64 MiB at once, so the image may
# use the whole 4 GiB address space where Windows offers it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--large-address-aware")
