# Run after timeprobe.exe is linked: fails the build when the program needs a
# DLL beyond those that every Windows has, which a user would then have to
# find and install beside it.
#   cmake -DOBJDUMP=... -DPROGRAM=... -P check_system_dlls.cmake
# bcrypt.dll (the random source) and ntdll.dll are in every Windows since Vista.
set(system_dlls KERNEL32.dll WS2_32.dll ADVAPI32.dll msvcrt.dll bcrypt.dll ntdll.dll)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
                OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
    message(FATAL_ERROR "${PROGRAM} lists no DLL at all; the check cannot have read it")
endif()
foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${import}")
    string(TOUPPER "${dll}" dll_upper)
    set(known FALSE)
    foreach(system_dll IN LISTS system_dlls)
        string(TOUPPER "${system_dll}" system_upper)
        if(dll_upper STREQUAL system_upper)
            set(known TRUE)
        endif()
    endforeach()
    if(NOT known)
        message(FATAL_ERROR "${PROGRAM} needs ${dll}, which Windows does not have: link it statically")
    endif()
endforeach()
