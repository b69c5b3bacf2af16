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
if(TIMEPROBE_WERROR)
    list(APPEND _timeprobe_warning_flags -Werror)
endif()

add_library(timeprobe_warnings INTERFACE)
target_compile_options(timeprobe_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:${_timeprobe_warning_flags}>)
