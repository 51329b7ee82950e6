# SPDX-License-Identifier: GPL-3.0-or-later

# The compiler and linker flags that Debian builds its own packages with, all hardening included;
# paths in the binaries are relative to the source tree. A cross build takes those of the
# architecture its toolchain file packages for.
set(pelkor_buildflags_environment DEB_BUILD_MAINT_OPTIONS=hardening=+all)
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    list(APPEND pelkor_buildflags_environment DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${pelkor_buildflags_environment} dpkg-buildflags --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE pelkor_${kind}
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY
    )
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${pelkor_CPPFLAGS} ${pelkor_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${pelkor_LDFLAGS}")
