# Cross-building timeprobe for 64-bit Arm Linux (Debian's arm64) with
# Debian's g++-aarch64-linux-gnu; its tests run under qemu-aarch64-static
# (scripts/get-qemu-user BUILD_DIR unpacks it first):
#   cmake --preset arm64 -B build/arm64     (CMakePresets.json)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TIMEPROBE_CROSS_TRIPLET aarch64-linux-gnu)
set(TIMEPROBE_QEMU_ARCH aarch64)
set(TIMEPROBE_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
