#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

// What a 64-bit PE image's optional header says about the Windows it needs:
// the oldest system and subsystem versions it runs on, as {major, minor},
// and the subsystem (3: a console program).
struct PeHeader {
    std::array<std::uint16_t, 2> osVersion{};
    std::array<std::uint16_t, 2> subsystemVersion{};
    std::uint16_t subsystem = 0;
};

// Throws std::runtime_error for a file that is not such an image.
PeHeader ReadPeHeader(const std::string& image);

// One leaf of a PE file's resource tree: type, then name, then language.
// Names given as text are kept as text; numeric ones have an empty name.
struct PeResource {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t language = 0;
    std::string data;
};

struct PeResources {
    std::vector<PeResource> resources;
    // The time stamp of each directory of the tree, which a reproducible
    // build leaves at zero.
    std::vector<std::uint32_t> directoryTimeStamps;
};

// The resource section of a 64-bit PE image (the bytes of an .exe), read
// without any tool that wrote it. Throws std::runtime_error for a file that
// is not such an image or whose tree points outside it; an image without
// resources gives an empty result.
PeResources ReadPeResources(const std::string& image);

// A VS_VERSIONINFO resource: the fixed part and the string tables.
struct VersionInfo {
    std::array<std::uint16_t, 4> fileVersion{};
    std::array<std::uint16_t, 4> productVersion{};
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = 0;
    std::uint32_t fileType = 0;
    std::uint64_t fileDate = 0;
    // Table key ("040904B0": language and code page in hex) to its strings.
    std::map<std::string, std::map<std::string, std::string>> stringTables;
    // The Translation pairs, each language and code page.
    std::vector<std::array<std::uint16_t, 2>> translations;
};

// Throws std::runtime_error where the data is not a well-formed version
// resource.
VersionInfo ParseVersionInfo(const std::string& data);

}  // namespace test
