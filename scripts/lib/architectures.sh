# shellcheck shell=bash disable=SC2034 # the arch_ values are read by the scripts that source it
# The architectures that timeprobe is built for on Linux, by each name that
# a tool gives them: Debian's (dpkg, the packages' file names), the GNU
# triplet (the cross compilers, their C library under /usr/TRIPLET, and our
# CMake toolchain file cmake/TRIPLET.cmake) and qemu's (qemu-NAME-static,
# qemu-system-NAME). amd64 is the machine's own: no toolchain file.
#
#   architecture DEBIAN_ARCH   sets arch_triplet, arch_qemu and
#                              arch_toolchain (empty for amd64); fails,
#                              saying which are known, for another name
#   cross_architectures        the boards' Debian names: arm64 armhf

architectures=(
    # Debian  triplet              qemu
    "amd64    x86_64-linux-gnu     x86_64"
    "arm64    aarch64-linux-gnu    aarch64"
    "armhf    arm-linux-gnueabihf  arm"
)

arch_triplet="" arch_qemu="" arch_toolchain=""

architecture() {  # DEBIAN_ARCH
    local row name triplet qemu known=()
    for row in "${architectures[@]}"; do
        read -r name triplet qemu <<<"$row"
        known+=("$name")
        [ "$name" = "$1" ] || continue
                arch_triplet=$triplet arch_qemu=$qemu arch_toolchain=""
        [ "$name" = amd64 ] || arch_toolchain=cmake/$triplet.cmake
        return 0
    done
    echo "${0##*/}: no architecture named '$1' (${known[*]})" >&2
    return 1
}

cross_architectures() {
    local row
    for row in "${architectures[@]:1}"; do
        echo "${row%% *}"
    done
}
