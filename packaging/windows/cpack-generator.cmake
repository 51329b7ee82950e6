# SPDX-License-Identifier: GPL-3.0-or-later

# Read by CPack for each package it makes: the installer is named apart from the zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
    string(APPEND CPACK_PACKAGE_FILE_NAME -setup)
endif()
