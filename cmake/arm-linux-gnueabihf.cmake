# Cross-building timeprobe for 32-bit Arm Linux with hardware floating point
# (Debian's armhf) with Debian's g++-arm-linux-gnueabihf; its tests run
# under qemu-arm-static (scripts/get-qemu-user BUILD_DIR unpacks it first):
#   cmake --preset armhf -B build/armhf     (CMakePresets.json)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TIMEPROBE_CROSS_TRIPLET arm-linux-gnueabihf)
set(TIMEPROBE_QEMU_ARCH arm)
set(TIMEPROBE_DEBIAN_ARCH armhf)
# Debian 12's armhf C library defaults to a 32-bit time_t, which ends at
# 2038-01-19 03:14:07 UTC, within the life of a board bought today. glibc's
# 64-bit time_t (the ABI that Debian 13 made armhf's default) reaches the
# kernel through its 64-bit time calls, so this build reads and sets the
# clock over the same range as the 64-bit builds. CMakeLists.txt gives these
# to every object of the tree, GoogleTest's too, whatever flags the builder
# sets; the shared C library is the same one for both ABIs.
set(TIMEPROBE_ABI_DEFINITIONS _FILE_OFFSET_BITS=64 _TIME_BITS=64)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
