# What `cmake --install` puts where, and the packages CPack makes of it: a
# .deb on Linux, a ZIP of the Windows build. Only the program and its
# documents are installed; the responder, the tests and the benchmarks are
# build-tree tools and install nothing.

# The folders that an install makes get the same mode whatever the builder's
# umask, so the packages do too.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    # One folder a user unpacks anywhere: the program beside its documents,
    # as a Windows user opens them: plain text with CR LF line ends, named
    # .txt so that a double click shows them. The read-me is the Windows one,
    # not the Linux README.
    install(TARGETS timeprobe RUNTIME DESTINATION .)
    configure_file(${PROJECT_SOURCE_DIR}/doc/README-Windows.txt.in
                   ${PROJECT_BINARY_DIR}/windows/README.txt @ONLY NEWLINE_STYLE CRLF)
    # The licence holds no @, so only its line ends change.
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/windows/LICENSE.txt @ONLY
                   NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/windows/LICENSE.txt
            DESTINATION .)

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-win64")
else()
    include(GNUInstallDirs)
    install(TARGETS timeprobe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/doc/timeprobe.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # A Debian packaging turns the licence off: its copyright file holds the
    # terms, and Debian wants no second copy beside it (lintian's
    # extra-license-file). The project's own .deb drops it on staging.
    option(TIMEPROBE_INSTALL_LICENSE "Install LICENSE beside the README in the documents' folder"
           ON)
    # The installed README is the users' part of README.md: what follows the
    # heading below is for whoever works on timeprobe, and its links lead
    # into docs/, which no install holds. scripts/lib/readme.sh cuts it the
    # same way for the checks.
    set(developers_heading "## Working on timeprobe")
    file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
    string(FIND "${readme}" "\n${developers_heading}\n" developers_part)
    if(developers_part EQUAL -1)
        message(FATAL_ERROR
                "README.md has no \"${developers_heading}\" heading to end its users' part")
    endif()
    math(EXPR users_part_length "${developers_part} + 1")
    string(SUBSTRING "${readme}" 0 ${users_part_length} users_part)
    set(installed_readme ${PROJECT_BINARY_DIR}/doc/README.md)
    if(EXISTS ${installed_readme})
        file(READ ${installed_readme} written)
    endif()
    if(NOT written STREQUAL users_part)
        file(WRITE ${installed_readme} "${users_part}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
    install(FILES ${installed_readme} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    if(TIMEPROBE_INSTALL_LICENSE)
        install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()
    include(${CMAKE_CURRENT_LIST_DIR}/systemd_unit.cmake)

    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION net)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # Whoever builds the package for a release names themselves here
    # (-DTIMEPROBE_PACKAGE_MAINTAINER=..., or through scripts/package).
    set(TIMEPROBE_PACKAGE_MAINTAINER "the timeprobe developers <timeprobe@example.org>"
        CACHE STRING "The .deb's Maintainer: a name and an address in angle brackets")
    # One line, a name, and an address: what Debian's Maintainer field holds.
    string(FIND "${TIMEPROBE_PACKAGE_MAINTAINER}" "\n" newline)
    if(NOT newline EQUAL -1 OR NOT TIMEPROBE_PACKAGE_MAINTAINER MATCHES
                               "^[^<>]*[^ <>] <[^<>@ ]+@[^<>@ ]+>$")
        message(FATAL_ERROR "TIMEPROBE_PACKAGE_MAINTAINER is \"${TIMEPROBE_PACKAGE_MAINTAINER}\": "
                            "give a name and an address, as \"A Name <name@example.org>\"")
    endif()
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TIMEPROBE_PACKAGE_MAINTAINER}")
    # The dependencies are read from the binary by dpkg-shlibdeps (dpkg-dev).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    if(TIMEPROBE_DEBIAN_ARCH)
        # A cross build (cmake/linux_cross.cmake) is packaged for its own
        # architecture, and its dependencies are read from Debian's cross C
        # library; dpkg-shlibdeps needs DEB_HOST_ARCH set to the same
        # (scripts/package sets it).
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TIMEPROBE_DEBIAN_ARCH})
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${TIMEPROBE_CROSS_SYSROOT}/lib)
    endif()
    # CPack puts the summary first and indents each line; an empty line
    # becomes Debian's " .".
    set(CPACK_PACKAGE_DESCRIPTION
        "timeprobe asks one NTP server for the time with SNTP (one request and one
reply over UDP port 123), prints the four timestamps of the exchange, the
round-trip delay, the clock offset, the server's stratum and leap
indicator, and with /s steps the system clock by the offset.

Its systemd unit, timeprobe@.service, steps the clock once at boot; nothing
enables it. It helps only a clock that is within an hour when the machine
starts (an RTC, or fake-hwclock and a short power-off): a clock that starts
at 1970 or is an hour or more off is refused, and must be set by hand first
or kept by a time service instead.

The package grants no capability: for users other than root to set the
clock, the administrator gives the binary cap_sys_time, as timeprobe(1)
explains.")
    # Debian's layout: the man page, the changelog and the larger documents
    # gzipped -9n, and the copyright file beside the documents. Done on CPack's staging tree only,
    # so that `cmake --install` keeps the plain files.
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_layout.cmake)
    set(TIMEPROBE_DEBIAN_FILES ${CMAKE_CURRENT_LIST_DIR}/debian)
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the timeprobe developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-shot SNTP client that reports and can step the clock")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
# CPack runs the pre-build script in a process of its own; it sees only
# CPACK_ variables.
set(CPACK_TIMEPROBE_DEBIAN_FILES ${TIMEPROBE_DEBIAN_FILES})
set(CPACK_TIMEPROBE_STRIP ${CMAKE_STRIP})
set(CPACK_TIMEPROBE_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_TIMEPROBE_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_TIMEPROBE_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TIMEPROBE_SYSTEMD_UNIT_DIR ${TIMEPROBE_SYSTEMD_UNIT_DIR})
include(CPack)
