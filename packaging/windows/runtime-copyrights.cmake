# SPDX-License-Identifier: GPL-3.0-or-later

# Run by the install once the runtime DLLs are in place: each DLL of the compiler's runtime gets the
# copyright file of the Debian package it came from, found by its own path in pelkor_runtime_dirs.
set(pelkor_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(GLOB pelkor_dlls RELATIVE "${pelkor_folder}" "${pelkor_folder}/lib*.dll")
foreach(dll IN LISTS pelkor_dlls)
    set(package)
    foreach(dir IN LISTS pelkor_runtime_dirs)
        if(EXISTS "${dir}/${dll}")
            execute_process(COMMAND dpkg-query --search "${dir}/${dll}"
                OUTPUT_VARIABLE package OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            string(REGEX REPLACE ":.*" "" package "${package}")
            break()
        endif()
    endforeach()
    if(NOT package)
        message(FATAL_ERROR "${dll} is in none of ${pelkor_runtime_dirs}")
    endif()
    file(INSTALL "/usr/share/doc/${package}/copyright" DESTINATION "${CMAKE_INSTALL_PREFIX}"
        RENAME "${package}-copyright.txt")
endforeach()
