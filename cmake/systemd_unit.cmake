# The boot-time unit, systemd/timeprobe@.service.in, installed into the
# systemd unit folder of the prefix (<prefix>/lib/systemd/system, which for
# /usr/local and /usr is on systemd's search path). Its ExecStart= must name
# the binary where this install puts it, and the prefix is only known when
# the install runs (`cmake --install --prefix`, CPack's /usr), so the unit is
# written then. Nothing enables it: that is the administrator's choice.
set(TIMEPROBE_SYSTEMD_UNIT_DIR lib/systemd/system
    CACHE STRING "Folder of the systemd unit; relative to the install prefix unless absolute")

install(CODE "
set(timeprobe_unit_template [==[${PROJECT_SOURCE_DIR}/systemd/timeprobe@.service.in]==])
set(timeprobe_unit_dir [==[${TIMEPROBE_SYSTEMD_UNIT_DIR}]==])
set(timeprobe_unit_bindir [==[${CMAKE_INSTALL_BINDIR}]==])
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_systemd_unit.cmake)
