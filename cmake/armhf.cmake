# SPDX-License-Identifier: GPL-3.0-or-later

# Cross build for Debian armhf, as 32-bit Raspberry Pi OS runs: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake
set(pelkor_debian_arch armhf)
set(pelkor_gnu_type arm-linux-gnueabihf)
set(pelkor_qemu qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
