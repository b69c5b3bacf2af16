# How a test starts one of our programs as a process. In a native build that
# is the program's own file. In a Linux cross build (cmake/linux_cross.cmake)
# this machine's kernel cannot run it, and no emulator is registered with the
# kernel to do so, so each program gets a launcher in the build folder,
# emulated/NAME, a shell script that runs it through scripts/qemu-run; a test
# that starts the launcher, itself or through sh, setpriv or the private
# network's script, starts the program under the emulator, in a user
# namespace of its own.
#
#   timeprobe_program_command(VARIABLE TARGET [KEEP_CLOCK_PRIVILEGE])
#
# sets VARIABLE to the path a test starts TARGET by. KEEP_CLOCK_PRIVILEGE:
# for a program whose tests read how it holds the clock privilege, the
# namespace's CAP_SYS_TIME stays in its bounding set (scripts/qemu-run).
set(TIMEPROBE_EMULATED OFF)
if(CMAKE_CROSSCOMPILING AND NOT WIN32 AND TIMEPROBE_EMULATOR)
    set(TIMEPROBE_EMULATED ON)
endif()

function(timeprobe_program_command variable target)
    cmake_parse_arguments(PARSE_ARGV 2 program "KEEP_CLOCK_PRIVILEGE" "" "")
    if(NOT TIMEPROBE_EMULATED)
        set(${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
        return()
    endif()
    set(launcher ${PROJECT_BINARY_DIR}/emulated/${target})
    set(command ${TIMEPROBE_EMULATOR})
    if(program_KEEP_CLOCK_PRIVILEGE)
        list(APPEND command --keep-clock-privilege)
    endif()
    list(APPEND command "$<TARGET_FILE:${target}>")
    list(JOIN command "' '" quoted)
    file(GENERATE OUTPUT ${launcher}
         CONTENT "#!/bin/sh\n# ${target}, cross-built: run under the emulator (cmake/emulated_programs.cmake).\nexec '${quoted}' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    set(${variable} ${launcher} PARENT_SCOPE)
endfunction()
