# The program may carry the right to set the clock as a file capability, so
# it is built, by default, with the hardening that Debian gives its own
# packages: timeprobe_hardening, which each of our targets links PRIVATE, so
# that every object linked into timeprobe (the libraries too) gets it. Each
# flag is asked of the compiler or linker first; what a toolchain lacks is
# left out. A Windows
# build takes none of it: MinGW's stack protector and fortified calls need
# libssp linked in, and the linker flags are ELF's.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

option(TIMEPROBE_HARDEN "Build with stack protection, fortified calls, PIE and full RELRO" ON)
# 1 where the build's calls are fortified (a generator expression), for the test
# that checks the built program.
set(TIMEPROBE_FORTIFIED 0)

add_library(timeprobe_hardening INTERFACE)

function(timeprobe_harden_compile flag)
    string(MAKE_C_IDENTIFIER "TIMEPROBE_HAS${flag}" result)
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
        target_compile_options(timeprobe_hardening INTERFACE ${flag})
    endif()
endfunction()

function(timeprobe_harden_link flag)
    string(MAKE_C_IDENTIFIER "TIMEPROBE_LINKS${flag}" result)
    check_linker_flag(CXX "LINKER:${flag}" ${result})
    if(${result})
        target_link_options(timeprobe_hardening INTERFACE "LINKER:${flag}")
    endif()
endfunction()

if(TIMEPROBE_HARDEN AND NOT WIN32)
    check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
    if(CMAKE_CXX_LINK_PIE_SUPPORTED)
        set_target_properties(timeprobe_hardening PROPERTIES
            INTERFACE_POSITION_INDEPENDENT_CODE ON)
    endif()
    timeprobe_harden_compile(-fstack-protector-strong)
    timeprobe_harden_compile(-fstack-clash-protection)
    # Control-flow protection: x86's (CET) and arm64's counterpart (pointer
    # authentication and branch targets); armhf has neither. Each marks our
    # objects, and Debian's own packages are built with it; but the linker
    # keeps a mark in the program only when every object linked in carries
    # it, and Debian 12's start files (and on arm64 its libgcc and
    # libstdc++.a) do not, so the program carries none. No linker option
    # forces one here: the start files' code lacks the landing pads that the
    # mark would have enforced. The README's table of marks says so, and a
    # package check holds it to the packaged programs. Asked for on
    # arm64 alone: clang elsewhere takes the flag with no more than a warning
    # that it is unused, which passes the probe and fails a -Werror build.
    timeprobe_harden_compile(-fcf-protection)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
        timeprobe_harden_compile(-mbranch-protection=standard)
    endif()
    # Fortified calls need optimisation (an unoptimised build would only warn)
    # and would step past AddressSanitizer's own checks of the same calls.
    # Any level the toolchain sets by itself is replaced, not redefined.
    if(NOT TIMEPROBE_SANITIZE AND NOT TIMEPROBE_FUZZ)
        set(TIMEPROBE_FORTIFIED "$<NOT:$<CONFIG:Debug>>")
        target_compile_options(timeprobe_hardening INTERFACE
            "$<${TIMEPROBE_FORTIFIED}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
    if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
        timeprobe_harden_link(-z,relro)
        timeprobe_harden_link(-z,now)
        timeprobe_harden_link(-z,noexecstack)
    endif()
endif()
