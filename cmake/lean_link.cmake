# What the program does not use stays out of it. A static archive lends its
# objects whole: of the C++ runtime's, timeprobe calls a few functions each,
# and took in with them two string implementations, std::random_device and
# every other exception's message (text 192 KB, of which it reaches 121 KB,
# and 69 KB with a terminate handler of its own, platform/terminate_handler.cpp),
# all mapped at start and read in with the pages around each one touched.
# Debian's libstdc++.a has a section for each function and datum; ours get
# one too, through timeprobe_sections, which each of our targets links
# PRIVATE, and the program's link (app/CMakeLists.txt) drops every section
# that nothing reaches. tests/app/posix/lean_binary_test.cpp holds the size.
add_library(timeprobe_sections INTERFACE)
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    target_compile_options(timeprobe_sections INTERFACE
        "$<$<COMPILE_LANGUAGE:C,CXX>:-ffunction-sections;-fdata-sections>")
endif()
