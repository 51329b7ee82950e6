# SPDX-License-Identifier: GPL-3.0-or-later

# Read by CPack as it starts: dpkg-shlibdeps finds a cross build's dependencies among the libraries
# of the package's own architecture, read with that architecture's objdump.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
