# Run by `cmake --install` and by CPack, after cmake/systemd_unit.cmake has
# set the template and the two folders: writes timeprobe@.service with
# ExecStart= naming the binary as this install places it.
function(timeprobe_under_prefix folder out)
    if(IS_ABSOLUTE "${folder}")
        set(${out} "${folder}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
    endif()
endfunction()

timeprobe_under_prefix("${timeprobe_unit_bindir}" bindir)
timeprobe_under_prefix("${timeprobe_unit_dir}" unit_dir)
set(TIMEPROBE_EXECUTABLE "${bindir}/timeprobe")
# A path that is not plain letters, digits and /._+- is quoted as systemd
# reads a command line: a prefix with a space ("/home/me/my tools") would
# otherwise split the program's name. systemd's own specifiers (%) and
# variables ($) are escaped inside the quotes.
if(TIMEPROBE_EXECUTABLE MATCHES "[^A-Za-z0-9/._+-]")
    string(REPLACE "\\" "\\\\" quoted "${TIMEPROBE_EXECUTABLE}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    string(REPLACE "$" "$$" quoted "${quoted}")
    set(TIMEPROBE_EXECUTABLE "\"${quoted}\"")
endif()
set(unit "$ENV{DESTDIR}${unit_dir}/timeprobe@.service")

message(STATUS "Installing: ${unit}")
file(READ "${timeprobe_unit_template}" template)
# Written whole or not at all; the install fails with CMake's own error when
# the folder cannot be made or written.
file(CONFIGURE OUTPUT "${unit}" CONTENT "${template}" @ONLY)
file(CHMOD "${unit}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The template's time, as every other installed file keeps its source's, so
# that a package build that clamps times treats it like the rest.
execute_process(COMMAND touch -r "${timeprobe_unit_template}" "${unit}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "touch -r ${timeprobe_unit_template} ${unit} failed: ${status}")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit}")
