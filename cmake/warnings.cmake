# The project's warnings, probed on the compiler in use and given to each of
# our targets (not globally, so that sources we build from elsewhere, such as
# GoogleTest for the Windows build, keep their own flags).
include(CheckCXXCompilerFlag)

set(_timeprobe_wanted_warnings -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
set(TIMEPROBE_WARNING_FLAGS "")
foreach(flag IN LISTS _timeprobe_wanted_warnings)
    string(MAKE_C_IDENTIFIER "TIMEPROBE_CXX_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(${supported})
        list(APPEND TIMEPROBE_WARNING_FLAGS ${flag})
    endif()
endforeach()
if(TIMEPROBE_WERROR)
    list(APPEND TIMEPROBE_WARNING_FLAGS -Werror)
endif()

function(timeprobe_set_warnings target)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
        target_compile_options(${target} PRIVATE
            $<$<COMPILE_LANGUAGE:C,CXX>:${TIMEPROBE_WARNING_FLAGS}>)
    endif()
endfunction()

# Every target defined in `directory` and in the folders below it that belong
# to the project; called once, after the whole tree is defined.
function(timeprobe_set_warnings_in_tree directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        timeprobe_set_warnings(${target})
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdirectory} NORMALIZE ours)
        if(ours)
            timeprobe_set_warnings_in_tree(${subdirectory})
        endif()
    endforeach()
endfunction()
