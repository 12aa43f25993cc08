# Building for 64-bit Windows with Debian's mingw-w64 cross compilers, the
# posix thread model (GoogleTest needs std::condition_variable).
# FOREST_WINDOWS_PREFIX: where scripts/windows-deps.sh installed SDL,
# libjpeg-turbo, GoogleTest, libpng and nlohmann-json built for Windows.
# Programs built here run on this machine under Wine (wine64), which CMake
# and CTest use as the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(FOREST_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${FOREST_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FOREST_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${FOREST_MINGW}-windres)

# The toolchain file is read again for every try_compile: the prefix goes along.
if(NOT FOREST_WINDOWS_PREFIX AND DEFINED ENV{FOREST_WINDOWS_PREFIX})
  set(FOREST_WINDOWS_PREFIX $ENV{FOREST_WINDOWS_PREFIX})
endif()
set(FOREST_WINDOWS_PREFIX "${FOREST_WINDOWS_PREFIX}" CACHE PATH "The libraries built for Windows")
set(ENV{FOREST_WINDOWS_PREFIX} "${FOREST_WINDOWS_PREFIX}")

set(CMAKE_FIND_ROOT_PATH /usr/${FOREST_MINGW} ${FOREST_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine keeps its state (a Windows folder tree, its registry) in a prefix of
# its own beside the libraries, made on first use (15 to 20 s), never in the
# home folder.
find_program(FOREST_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(FOREST_WINE wine64)
if(FOREST_WINE AND FOREST_WINDOWS_PREFIX)
  get_filename_component(FOREST_WINEPREFIX ${FOREST_WINDOWS_PREFIX}/../wine ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${FOREST_WINEPREFIX} WINEDEBUG=-all ${FOREST_WINE})
endif()
