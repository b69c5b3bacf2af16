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

foreach(folder IN ITEMS "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
    set(flag "-ffile-prefix-map=${folder}=.")
    string(MAKE_C_IDENTIFIER "TIMEPROBE_MAPS_${folder}" result)
    check_cxx_compiler_flag("${flag}" ${result})
    if(${result})
        target_compile_options(timeprobe_reproducible INTERFACE
            "$<$<COMPILE_LANGUAGE:C,CXX>:${flag}>")
    endif()
endforeach()

if(WIN32)
    check_linker_flag(CXX "LINKER:--no-insert-timestamp" TIMEPROBE_LINKS_WITHOUT_TIMESTAMP)
    if(TIMEPROBE_LINKS_WITHOUT_TIMESTAMP)
        target_link_options(timeprobe_reproducible INTERFACE "LINKER:--no-insert-timestamp")
    endif()
endif()
