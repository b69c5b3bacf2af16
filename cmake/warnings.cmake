# The project's warnings, probed on the compiler in use and given to each of
# our targets through timeprobe_warnings, which each links PRIVATE (not
# globally, so that sources we build from elsewhere, such as GoogleTest for
# the Windows build, keep their own flags).
include(CheckCXXCompilerFlag)

set(_timeprobe_wanted_warnings -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
set(_timeprobe_warning_flags "")
foreach(flag IN LISTS _timeprobe_wanted_warnings)
    string(MAKE_C_IDENTIFIER "TIMEPROBE_CXX_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(${supported})
        list(APPEND _timeprobe_warning_flags ${flag})
    endif()
endforeach()
# g++ for 32-bit Arm notes every function that passes a standard iterator by
# value, since its ABI changed in GCC 7.1: nothing of ours links with code
# that old, so the notes (from GoogleTest's headers above all) only hide
# what matters.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    list(APPEND _timeprobe_warning_flags -Wno-psabi)
endif()
if(TIMEPROBE_WERROR)
    list(APPEND _timeprobe_warning_flags -Werror)
endif()

add_library(timeprobe_warnings INTERFACE)
target_compile_options(timeprobe_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:${_timeprobe_warning_flags}>)
