# SPDX-License-Identifier: GPL-3.0-or-later

# Shared part of the cross toolchain files beside it: a build for another Debian architecture with
# Debian's own cross compiler and the multiarch Qt of that architecture, which installs beside the
# build machine's (scripts/install-deps --arch ARCH). The including file names the architecture
# in pelkor_debian_arch, its GNU triplet in pelkor_gnu_type, its processor and its qemu-user.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${pelkor_gnu_type}-gcc)
set(CMAKE_CXX_COMPILER ${pelkor_gnu_type}-g++)
# Multiarch: the target's libraries and CMake packages are under /usr/lib/<triplet>.
set(CMAKE_LIBRARY_ARCHITECTURE ${pelkor_gnu_type})

# moc, uic and rcc are the build machine's own; Qt's CMake packages find them here.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)

# CTest runs each test through qemu-user; programs that a test starts itself go through binfmt_misc.
set(CMAKE_CROSSCOMPILING_EMULATOR ${pelkor_qemu})

# CPack labels the package with the target's architecture, not the build machine's.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${pelkor_debian_arch})
