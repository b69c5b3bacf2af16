# Run by CPack on its staging tree before it builds the .deb: what Debian's
# policy asks of a package's documents and that a plain install leaves out.
set(prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${prefix}/${CPACK_TIMEPROBE_DOCDIR}")
set(man_page "${prefix}/${CPACK_TIMEPROBE_MANDIR}/man1/timeprobe.1")
if(NOT EXISTS "${man_page}" OR NOT IS_DIRECTORY "${docdir}")
    message(FATAL_ERROR "debian_layout: the staging tree has no ${man_page} or ${docdir}")
endif()

# As dh_strip does: CPack strips the symbols, the compiler's notes go too.
execute_process(COMMAND "${CPACK_TIMEPROBE_STRIP}" --remove-section=.comment --remove-section=.note
                        "${prefix}/${CPACK_TIMEPROBE_BINDIR}/timeprobe" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "debian_layout: ${CPACK_TIMEPROBE_STRIP} failed: ${status}")
endif()

# The changelog's newest entry must be the version being packaged.
file(STRINGS "${CPACK_TIMEPROBE_DEBIAN_FILES}/changelog" newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^timeprobe \\(${CPACK_PACKAGE_VERSION}\\) ")
    message(FATAL_ERROR "debian_layout: cmake/debian/changelog begins \"${newest}\", "
                        "not an entry for version ${CPACK_PACKAGE_VERSION}")
endif()

# Debian 12's packages keep their systemd units in /lib/systemd/system, not
# under /usr: the unit goes where the distribution's own tools put theirs.
# Its ExecStart= names /usr/bin/timeprobe, where the binary stays.
if(CPACK_TIMEPROBE_SYSTEMD_UNIT_DIR STREQUAL "lib/systemd/system")
    set(unit "${prefix}/lib/systemd/system/timeprobe@.service")
    if(NOT EXISTS "${unit}")
        message(FATAL_ERROR "debian_layout: the staging tree has no ${unit}")
    endif()
    file(MAKE_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/lib/systemd/system")
    file(RENAME "${unit}" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/lib/systemd/system/timeprobe@.service")
    file(REMOVE_RECURSE "${prefix}/lib/systemd")
    file(GLOB left_in_lib "${prefix}/lib/*")
    if(NOT left_in_lib)
        file(REMOVE_RECURSE "${prefix}/lib")
    endif()
endif()

# A copy keeps the mode of its source, which follows the umask of whoever
# checked it out; a package's documents are 0644 whatever that was.
foreach(document IN ITEMS copyright changelog)
    file(COPY_FILE "${CPACK_TIMEPROBE_DEBIAN_FILES}/${document}" "${docdir}/${document}")
    file(CHMOD "${docdir}/${document}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
# The licence's text is in the copyright file, where Debian looks for it.
file(REMOVE "${docdir}/LICENSE")

# As dh_compress does: the man page, the changelog and any document over 4 KiB
# but the copyright file. -n: no name or time stamp in the header, so the same
# sources give the same package.
set(to_compress "${man_page}" "${docdir}/changelog")
file(GLOB documents "${docdir}/*")
foreach(document IN LISTS documents)
    file(SIZE "${document}" size)
    if(size GREATER 4096 AND NOT document MATCHES "/(copyright|changelog)$")
        list(APPEND to_compress "${document}")
    endif()
endforeach()
foreach(file IN LISTS to_compress)
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "debian_layout: gzip -9n ${file} failed: ${status}")
    endif()
endforeach()
