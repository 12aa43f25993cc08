# The Windows build (mingw-w64; see cmake/mingw-w64-x86_64.cmake and
# docs/windows.md): included by CMakeLists.txt before the libraries are found.

# SDL's main wrapper (SDLmain) with mingw's start-up code, but not FindSDL's
# -mwindows for every program: only forest is a windowed program (below);
# the tests and tools are console programs.
set(MINGW32_LIBRARY mingw32 CACHE STRING "MinGW's start-up library, linked before SDLmain")
# The C and C++ runtimes and the thread library are linked into each program:
# beside forest.exe lie SDL.dll and libjpeg-62.dll alone.
add_link_options(-static)
# Google Benchmark is not built for Windows; forest-bench is. Of the tools,
# the hostile folders' and the screenshots' are Linux's alone (their scripts
# and docs are made there).
set(FOREST_BENCH OFF)
set(FOREST_LINUX_ONLY_TOOLS forest-hostile forest-shots)
# 64-bit file offsets (fseeko, off_t) and M_PI, as on Linux; no min and max
# macros from <windows.h> (which OpenGL's header includes there).
add_compile_definitions(_FILE_OFFSET_BITS=64 _USE_MATH_DEFINES NOMINMAX)
add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/windows-prelude.h)

# The DLLs the programs need at run time, found beside the libraries built for
# Windows, and copied beside the programs of the build tree so that they run
# there (under Wine, or on Windows) as they do in the zip.
find_file(FOREST_SDL_DLL SDL.dll PATH_SUFFIXES bin REQUIRED)
find_file(FOREST_JPEG_DLL libjpeg-62.dll PATH_SUFFIXES bin REQUIRED)
set(FOREST_RUNTIME_DLLS ${FOREST_SDL_DLL} ${FOREST_JPEG_DLL})
file(COPY ${FOREST_RUNTIME_DLLS} DESTINATION ${CMAKE_BINARY_DIR})
file(COPY ${FOREST_RUNTIME_DLLS} DESTINATION ${CMAKE_BINARY_DIR}/tests)

# forest-windows.zip: the folder a Windows user unpacks and starts forest.exe
# in with a double-click (its working directory is then the folder):
# forest.exe, the DLLs, the generated data and a short text on how to start.
function(forest_windows_zip)
  set(dir ${CMAKE_BINARY_DIR}/forest-windows)
  set(zip ${CMAKE_BINARY_DIR}/forest-windows.zip)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir} ${zip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:forest> ${FOREST_RUNTIME_DLLS} ${dir}
    # The build's programs and DLLs keep their debugging information; the zip's do not.
    COMMAND ${CMAKE_STRIP} --strip-unneeded ${dir}/forest.exe ${dir}/SDL.dll ${dir}/libjpeg-62.dll
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/windows-readme.txt ${dir}/README.txt
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/data/models ${dir}/models
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/data/textures ${dir}/textures
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip forest-windows
    DEPENDS forest forest-data ${CMAKE_SOURCE_DIR}/docs/windows-readme.txt ${FOREST_RUNTIME_DLLS}
    COMMENT "Packing forest-windows.zip")
  add_custom_target(forest-windows-zip ALL DEPENDS ${zip})
endfunction()
