# Cross-building timeprobe.exe for 64-bit Windows on Debian with MinGW-w64:
#   cmake --preset windows -B build/win     (CMakePresets.json)
# The -posix compilers (g++-mingw-w64-x86-64-posix) are the ones whose C++
# runtime has std::thread and the other threading parts that GoogleTest uses.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIMEPROBE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIMEPROBE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIMEPROBE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TIMEPROBE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TIMEPROBE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows programs run under Wine, always through the project's wrapper,
# which keeps them in a user namespace of their own (Wine would otherwise set
# this machine's clock for a program that asks it to), with the build tree's
# own Wine prefix. Test discovery at build time and CTest run them so too.
get_filename_component(_timeprobe_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${_timeprobe_source_dir}/scripts/wine-run;--prefix;${CMAKE_BINARY_DIR}/wine-prefix")
