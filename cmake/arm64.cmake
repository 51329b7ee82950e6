# SPDX-License-Identifier: GPL-3.0-or-later

# Cross build for Debian arm64, as 64-bit Raspberry Pi OS runs: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/arm64.cmake
set(pelkor_debian_arch arm64)
set(pelkor_gnu_type aarch64-linux-gnu)
set(pelkor_qemu qemu-aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
