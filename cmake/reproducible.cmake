# The same sources give the same binaries wherever they and the build folder
# lie: the two folders' paths are written as "." in debug information,
# __FILE__ and assertion texts, and a Windows program carries no link time
# (its PE header would otherwise change at every link). Every flag is asked
# of the toolchain first, and given to each of our targets through
# timeprobe_reproducible, as the warnings and the hardening are. The build
# folder is mapped last, so that one inside the source (build/...) is matched
# before the source around it.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

add_library(timeprobe_reproducible INTERFACE)

# The flag is asked for with a path of no spaces: the check passes its flags
# as one line that it splits at spaces, and a folder with a space in its name
# (a clone in "/root/my tree") would fail it and keep its paths.
check_cxx_compiler_flag("-ffile-prefix-map=/a=." TIMEPROBE_HAS_FILE_PREFIX_MAP)
if(TIMEPROBE_HAS_FILE_PREFIX_MAP)
    foreach(folder IN ITEMS "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
        target_compile_options(timeprobe_reproducible INTERFACE
            "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${folder}=.>")
    endforeach()
endif()

if(WIN32)
    check_linker_flag(CXX "LINKER:--no-insert-timestamp" TIMEPROBE_LINKS_WITHOUT_TIMESTAMP)
    if(TIMEPROBE_LINKS_WITHOUT_TIMESTAMP)
        target_link_options(timeprobe_reproducible INTERFACE "LINKER:--no-insert-timestamp")
    endif()
endif()
