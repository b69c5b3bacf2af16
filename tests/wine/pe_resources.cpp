/*
 * Reads PE images and version resources straight from their bytes, with each read checked against
 * the size of the buffer. Both image readers first find the COFF header. The resource reader then
 * loads the section table, because the tree's leaves give addresses in the loaded image that must
 * be mapped to file offsets, and walks the tree depth first. The version parser takes the bytes of
 * one such leaf and descends through nested blocks, each held within its parent. Structural errors
 * throw, so a caller gets a complete result or none.
 */
#include "tests/wine/pe_resources.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>

namespace test {
namespace {

constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::size_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::uint32_t kNamedEntryBit = 0x80000000u;
constexpr std::uint32_t kFixedFileInfoSignature = 0xfeef04bdu;
// A tree deeper than type, name and language is no resource tree.
constexpr int kResourceTreeDepth = 3;

// FileOffset ends in a call to this without returning a value, which is valid only because this
// never returns.
[[noreturn]] void Malformed(const std::string& what) {
    throw std::runtime_error("malformed PE resources: " + what);
}

// Little-endian reads that check their bounds, as every field of a PE file
// is little-endian and none may be trusted to lie inside it.
class Bytes {
  public:
    explicit Bytes(const std::string& bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }

    // Goes from the last byte down, so bytes 0b 02 give 0x02, then 0x020b. A width above 4 would
    // shift the high bytes out of the result.
    std::uint32_t Read(std::size_t offset, std::size_t width) const {
        Need(offset, width);
        std::uint32_t value = 0;
        for (std::size_t i = width; i-- > 0;) {
            value = value << 8 | static_cast<unsigned char>(bytes_[offset + i]);
        }
        return value;
    }
    std::uint16_t U16(std::size_t offset) const {
        return static_cast<std::uint16_t>(Read(offset, 2));
    }
    std::uint32_t U32(std::size_t offset) const { return Read(offset, 4); }

    std::string Slice(std::size_t offset, std::size_t length) const {
        Need(offset, length);
        return bytes_.substr(offset, length);
    }

    // UTF-16 text of `units` code units; anything outside ASCII becomes '?',
    // which no expected value of ours contains.
    std::string Utf16(std::size_t offset, std::size_t units) const {
        std::string text;
        for (std::size_t i = 0; i < units; ++i) {
            const std::uint16_t unit = U16(offset + 2 * i);
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return text;
    }

  private:
    void Need(std::size_t offset, std::size_t length) const {
        // Compares by subtraction because offset + length could wrap around and pass; the first
        // test keeps the subtraction itself from wrapping.
        if (offset > bytes_.size() || length > bytes_.size() - offset) {
            Malformed("a field lies outside the data");
        }
    }

    // A reference, not a copy: the string must outlive this object.
    const std::string& bytes_;
};

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawOffset;
    std::uint32_t rawSize;
};

std::size_t FileOffset(const std::vector<Section>& sections, std::uint32_t rva) {
    for (const Section& s : sections) {
        // Either size may be the larger: file data can be padded beyond the virtual size, and
        // memory can extend beyond the file data. With virtualSize 0x300 and rawSize 0x200, offset
        // 0x250 belongs to the section but has no bytes in the file, so it is rejected below.
        const std::uint32_t extent = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
            if (rva - s.virtualAddress >= s.rawSize) {
                Malformed("resource data in the uninitialised part of a section");
            }
            // Widened before adding, so that with a 64-bit size_t a large rawOffset cannot wrap at
            // 32 bits.
            return std::size_t{s.rawOffset} + (rva - s.virtualAddress);
        }
    }
    Malformed("an address in no section");
}

std::size_t AlignTo4(std::size_t offset) {
    // Rounds up and leaves multiples of four alone: 38 becomes 40, and 40 stays 40.
    return (offset + 3) & ~std::size_t{3};
}

// Where the COFF header of a 64-bit image starts; its optional header
// follows it, 20 bytes on.
std::size_t CoffHeader(const Bytes& bytes) {
    if (bytes.Slice(0, 2) != "MZ") {
        Malformed("no MZ header");
    }
    const std::size_t pe = bytes.U32(0x3c);
    // The explicit length keeps the two zero bytes, at which a plain literal would end.
    if (bytes.Slice(pe, 4) != std::string("PE\0\0", 4)) {
        Malformed("no PE signature");
    }
    const std::size_t coff = pe + 4;
    if (bytes.U16(coff + 20) != kPe32PlusMagic) {
        Malformed("not a 64-bit image");
    }
    return coff;
}

}  // namespace

PeHeader ReadPeHeader(const std::string& image) {
    const Bytes bytes(image);
    const std::size_t optional = CoffHeader(bytes) + 20;
    return {{bytes.U16(optional + 40), bytes.U16(optional + 42)},
            {bytes.U16(optional + 48), bytes.U16(optional + 50)},
            bytes.U16(optional + 68)};
}

PeResources ReadPeResources(const std::string& image) {
    const Bytes bytes(image);
    const std::size_t coff = CoffHeader(bytes);
    const std::uint16_t sectionCount = bytes.U16(coff + 2);
    const std::uint16_t optionalSize = bytes.U16(coff + 16);
    const std::size_t optional = coff + 20;
    // PE32+: the directory count at 108, the directories (8 bytes each) at 112.
    if (bytes.U32(optional + 108) <= kResourceDirectoryIndex) {
        return {};
    }
    const std::uint32_t resourceRva = bytes.U32(optional + 112 + 8 * kResourceDirectoryIndex);
    if (resourceRva == 0) {
        return {};
    }

    std::vector<Section> sections;
    // Uses the optional header's declared size, since the section table starts where that header
    // ends, however many directories it holds.
    const std::size_t table = optional + optionalSize;
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::size_t entry = table + 40 * i;
        // Follows the member order of Section, which differs from the file's: the virtual size at
        // 8 comes before the address at 12.
        sections.push_back({bytes.U32(entry + 12), bytes.U32(entry + 8), bytes.U32(entry + 20),
                            bytes.U32(entry + 16)});
    }
    const std::size_t root = FileOffset(sections, resourceRva);

    PeResources result;
    // Shared by all levels of the walk. Each level overwrites its own part before going down, so a
    // leaf finds the type and name of its ancestors here.
    PeResource path;
    // Subdirectory and name offsets count from the start of the tree.
    const std::function<void(std::size_t, int)> walk = [&](std::size_t directory, int depth) {
        // Also ends the recursion when a subdirectory offset points back to a directory already
        // being walked.
        if (depth >= kResourceTreeDepth) {
            Malformed("a tree deeper than type, name and language");
        }
        result.directoryTimeStamps.push_back(bytes.U32(directory + 4));
        // Named and numeric entries have separate counts but lie in one contiguous run after the
        // 16-byte directory header.
        const std::size_t entries =
            std::size_t{bytes.U16(directory + 12)} + bytes.U16(directory + 14);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t entry = directory + 16 + 8 * i;
            const std::uint32_t key = bytes.U32(entry);
            const std::uint32_t target = bytes.U32(entry + 4);
            std::uint32_t id = key;
            std::string name;
            if (key & kNamedEntryBit) {
                // The low 31 bits are an offset to a 16-bit length followed by the text: key
                // 0x80000120 puts the length at root + 0x120 and the text two bytes later.
                const std::size_t text = root + (key & ~kNamedEntryBit);
                name = bytes.Utf16(text + 2, bytes.U16(text));
                id = 0;
            }
            if (depth == 0) {
                path.type = id;
            } else if (depth == 1) {
                path.id = id;
                path.name = name;
            } else {
                path.language = id;
            }
            if (target & kSubdirectoryBit) {
                walk(root + (target & ~kSubdirectoryBit), depth + 1);
            } else {
                if (depth != kResourceTreeDepth - 1) {
                    Malformed("data above the language level");
                }
                const std::size_t data = root + target;
                PeResource leaf = path;
                // The data entry itself is found by tree offset, but its first field is an image
                // address, so it goes through the section table instead of being added to root.
                leaf.data = bytes.Slice(FileOffset(sections, bytes.U32(data)), bytes.U32(data + 4));
                result.resources.push_back(leaf);
            }
        }
    };
    walk(root, 0);
    return result;
}

VersionInfo ParseVersionInfo(const std::string& data) {
    const Bytes bytes(data);
    VersionInfo info;

    // Every block: its length, its value's length (in UTF-16 units for text,
    // in bytes otherwise), whether the value is text, its key, the value and
    // the blocks within it, each part aligned to 4 bytes.
    struct Block {
        std::string key;
        std::size_t value;
        std::size_t valueBytes;
        bool text;
        std::size_t children;
        std::size_t end;
    };
    // Needs offset <= limit, or the subtraction in the length check wraps. Both callers ensure it:
    // the root starts at 0, and children reads only while its position is below the parent's end.
    const auto read = [&](std::size_t offset, std::size_t limit) {
        Block b{};
        const std::size_t length = bytes.U16(offset);
        const std::size_t valueLength = bytes.U16(offset + 2);
        b.text = bytes.U16(offset + 4) == 1;
        // Six bytes are the three 16-bit header fields. This minimum also makes the loop over
        // children advance; a zero length would repeat the same block forever.
        if (length < 6 || length > limit - offset) {
            Malformed("a version block longer than its parent");
        }
        b.end = offset + length;
        std::size_t cursor = offset + 6;
        while (bytes.U16(cursor) != 0) {
            b.key += static_cast<char>(bytes.U16(cursor));
            cursor += 2;
        }
        // Skips the key's terminator. For the root, the 15-character key occupies bytes 6 to 35,
        // the terminator 36 and 37, and the value starts at 40.
        b.value = AlignTo4(cursor + 2);
        b.valueBytes = b.text ? 2 * valueLength : valueLength;
        b.children = AlignTo4(b.value + b.valueBytes);
        if (b.value + b.valueBytes > b.end) {
            Malformed("a version value longer than its block");
        }
        return b;
    };
    const auto children = [&](const Block& parent, const auto& each) {
        // Alignment may carry the start beyond the parent's end when there are no children; the
        // loop then does not run.
        for (std::size_t at = parent.children; at < parent.end;) {
            const Block child = read(at, parent.end);
            each(child);
            at = AlignTo4(child.end);
        }
    };
    const auto text = [&](const Block& b) {
        std::string value = bytes.Utf16(b.value, b.valueBytes / 2);
        // Drops the terminator if the stored length counts it, so both ways of counting give the
        // same string.
        while (!value.empty() && value.back() == '\0') {
            value.pop_back();
        }
        return value;
    };

    const Block root = read(0, bytes.size());
    // The order matters: the signature is read only once the value is known to be 52 bytes, which
    // covers all the fixed fields read below.
    if (root.key != "VS_VERSION_INFO" || root.valueBytes != 52 ||
        bytes.U32(root.value) != kFixedFileInfoSignature) {
        Malformed("no VS_VERSION_INFO with its fixed part");
    }
    const std::size_t fixed = root.value;
    // Each 32-bit word holds two parts, the higher first: 0x00010002 and 0x00030000 give {1, 2, 3,
    // 0}.
    const auto version = [&](std::size_t at) {
        const std::uint32_t high = bytes.U32(at);
        const std::uint32_t low = bytes.U32(at + 4);
        return std::array<std::uint16_t, 4>{
            static_cast<std::uint16_t>(high >> 16), static_cast<std::uint16_t>(high),
            static_cast<std::uint16_t>(low >> 16), static_cast<std::uint16_t>(low)};
    };
    info.fileVersion = version(fixed + 8);
    info.productVersion = version(fixed + 16);
    info.fileFlags = bytes.U32(fixed + 28);
    info.fileOs = bytes.U32(fixed + 32);
    info.fileType = bytes.U32(fixed + 36);
    // The high half is stored first, and is widened before the shift because shifting a 32-bit
    // value by 32 is undefined.
    info.fileDate = std::uint64_t{bytes.U32(fixed + 44)} << 32 | bytes.U32(fixed + 48);

    children(root, [&](const Block& group) {
        if (group.key == "StringFileInfo") {
            children(group, [&](const Block& table) {
                // Creates the table even if it has no strings; if a key is repeated, the last
                // value wins.
                auto& strings = info.stringTables[table.key];
                children(table, [&](const Block& entry) { strings[entry.key] = text(entry); });
            });
        } else if (group.key == "VarFileInfo") {
            children(group, [&](const Block& var) {
                if (var.key != "Translation") {
                    return;
                }
                // One value may hold several four-byte pairs; a remainder shorter than a pair is
                // ignored.
                for (std::size_t at = var.value; at + 4 <= var.value + var.valueBytes; at += 4) {
                    info.translations.push_back({bytes.U16(at), bytes.U16(at + 2)});
                }
            });
        }
    });
    return info;
}

}  // namespace test
