# What the two Linux cross toolchains share (cmake/aarch64-linux-gnu.cmake,
# cmake/arm-linux-gnueabihf.cmake): Debian's cross compilers, their C library
# as the only root to look in, and the test programs run under qemu's
# user-mode emulator. Each toolchain file sets TIMEPROBE_CROSS_TRIPLET and
# TIMEPROBE_QEMU_ARCH (and TIMEPROBE_DEBIAN_ARCH, the .deb's architecture)
# before it includes this.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TIMEPROBE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TIMEPROBE_CROSS_TRIPLET}-g++)

# Debian's cross C library (libc6-dev-ARCH-cross) lives here; nothing of the
# build machine's own is taken for the target's.
set(TIMEPROBE_CROSS_SYSROOT /usr/${TIMEPROBE_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${TIMEPROBE_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test programs, the programs that they start, and test discovery at
# build time run under qemu-ARCH-static, always through the project's
# wrapper: under user-mode emulation this machine's kernel makes the
# program's system calls, so the wrapper keeps every one of them in a user
# namespace of its own, where the kernel refuses to set the clock. No
# emulator is registered with the kernel (binfmt_misc): scripts/get-qemu-user
# unpacks one into the build folder, which the wrapper names.
get_filename_component(_timeprobe_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(TIMEPROBE_QEMU_USER "${CMAKE_BINARY_DIR}/qemu/usr/bin/qemu-${TIMEPROBE_QEMU_ARCH}-static")
set(TIMEPROBE_EMULATOR
    "${_timeprobe_source_dir}/scripts/qemu-run;--qemu;${TIMEPROBE_QEMU_USER};--sysroot;${TIMEPROBE_CROSS_SYSROOT}")
set(CMAKE_CROSSCOMPILING_EMULATOR ${TIMEPROBE_EMULATOR})
