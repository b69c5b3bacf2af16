// Does timeprobe.exe carry the header, version and manifest that Windows reads before it runs?
// What Windows reads from timeprobe.exe before it runs a line of it: the
// oldest system its header names, the version resource that Explorer shows under Properties >
// Details, and the manifest that decides how the process starts. Read back from the built file,
// against the project's version and licence.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wine/pe_resources.h"
#include "tests/wine/windows_program.h"

namespace {

constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kRtManifest = 24;
// The one id under which Windows reads a program's manifest as it starts it.
constexpr std::uint32_t kCreateProcessManifestId = 1;
constexpr std::uint32_t kVosNtWindows32 = 0x40004;
constexpr std::uint32_t kVftApp = 1;
constexpr std::uint16_t kEnglishUs = 0x409;
constexpr std::uint16_t kUtf16CodePage = 1200;

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WindowsResources : public testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_WINDOWS_PROGRAM();
        const char* version = std::getenv("TIMEPROBE_VERSION");
        const char* licence = std::getenv("TIMEPROBE_LICENSE");
        ASSERT_TRUE(version && licence)
            << "TIMEPROBE_VERSION and TIMEPROBE_LICENSE name the version and licence to expect";
        version_ = version;
        licence_ = licence;
        const std::string image = FileText(test::WindowsProgram());
        ASSERT_FALSE(image.empty()) << test::WindowsProgram() << " could not be read";
        ASSERT_NO_THROW(resources_ = test::ReadPeResources(image));
        ASSERT_NO_THROW(header_ = test::ReadPeHeader(image));
    }

    std::vector<test::PeResource> OfType(std::uint32_t type) const {
        std::vector<test::PeResource> found;
        std::copy_if(resources_.resources.begin(), resources_.resources.end(),
                     std::back_inserter(found),
                     [type](const test::PeResource& r) { return r.type == type; });
        return found;
    }

    // The project's version in Windows's four parts, missing parts 0.
    std::vector<std::uint16_t> VersionParts() const {
        std::vector<std::uint16_t> parts;
        std::istringstream in(version_);
        for (std::string part; std::getline(in, part, '.');) {
            parts.push_back(static_cast<std::uint16_t>(std::stoul(part)));
        }
        parts.resize(4, 0);
        return parts;
    }

    std::string CopyrightLine() const {
        std::istringstream in(FileText(licence_));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Copyright ", 0) == 0) {
                return line;
            }
        }
        return "";
    }

    std::string version_;
    std::string licence_;
    test::PeResources resources_;
    test::PeHeader header_;
};

TEST_F(WindowsResources, VersionResourceCarriesTheProjectsVersion) {
    const auto versions = OfType(kRtVersion);
    ASSERT_EQ(versions.size(), 1u) << "one version resource";
    test::VersionInfo info;
    ASSERT_NO_THROW(info = test::ParseVersionInfo(versions[0].data));

    const std::vector<std::uint16_t> expected = VersionParts();
    EXPECT_EQ(std::vector<std::uint16_t>(info.fileVersion.begin(), info.fileVersion.end()),
              expected);
    EXPECT_EQ(std::vector<std::uint16_t>(info.productVersion.begin(), info.productVersion.end()),
              expected);
    EXPECT_EQ(info.fileType, kVftApp);
    EXPECT_EQ(info.fileOs, kVosNtWindows32);
    EXPECT_EQ(info.fileFlags, 0u) << "neither a debug, pre-release nor patched build";

    // Explorer shows the table of the language that Translation names.
    const std::vector<std::array<std::uint16_t, 2>> translations = {{kEnglishUs, kUtf16CodePage}};
    EXPECT_EQ(info.translations, translations);
    ASSERT_EQ(info.stringTables.count("040904B0"), 1u);
    const auto& strings = info.stringTables.at("040904B0");

    const std::string copyright = CopyrightLine();
    ASSERT_FALSE(copyright.empty()) << licence_ << " has no copyright line";
    struct Field {
        const char* name;
        std::string value;
    };
    for (const Field& field : std::vector<Field>{
             {"FileVersion", version_},
             {"ProductVersion", version_},
             {"ProductName", "timeprobe"},
             {"CompanyName", "the timeprobe developers"},
             {"LegalCopyright", copyright},
             {"OriginalFilename", "timeprobe.exe"},
             {"InternalName", "timeprobe"},
         }) {
        SCOPED_TRACE(field.name);
        ASSERT_EQ(strings.count(field.name), 1u);
        EXPECT_EQ(strings.at(field.name), field.value);
    }
    ASSERT_EQ(strings.count("FileDescription"), 1u);
    EXPECT_NE(strings.at("FileDescription").find("timeprobe"), std::string::npos)
        << "Task Manager names the process by its description: " << strings.at("FileDescription");
}

TEST_F(WindowsResources, ManifestRunsAsTheInvokerOnWindows8AndLater) {
    const auto manifests = OfType(kRtManifest);
    ASSERT_EQ(manifests.size(), 1u) << "one manifest";
    EXPECT_EQ(manifests[0].id, kCreateProcessManifestId);
    EXPECT_EQ(manifests[0].name, "");
    const std::string& xml = manifests[0].data;

    // Elevation would make every query ask for consent, and keep /s from
    // answering 1314 in a prompt that is not elevated.
    const std::regex level(
        R"re(<requestedExecutionLevel\s+level="([^"]*)"\s+uiAccess="([^"]*)")re");
    std::vector<std::string> levels;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), level);
         it != std::sregex_iterator(); ++it) {
        levels.push_back((*it)[1].str() + " uiAccess=" + (*it)[2].str());
    }
    EXPECT_EQ(levels, std::vector<std::string>{"asInvoker uiAccess=false"}) << xml;

    const std::regex supported(R"re(<supportedOS\s+Id="([^"]*)")re");
    std::set<std::string> systems;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), supported);
         it != std::sregex_iterator(); ++it) {
        systems.insert((*it)[1].str());
    }
    const std::set<std::string> windows8On = {
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
    };
    EXPECT_EQ(systems, windows8On) << xml;

    const std::regex identity(R"re(<assemblyIdentity[^>]*\sversion="([^"]*)")re");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(xml, match, identity)) << xml;
    std::string fourParts;
    for (const std::uint16_t part : VersionParts()) {
        fourParts += (fourParts.empty() ? "" : ".") + std::to_string(part);
    }
    EXPECT_EQ(match[1].str(), fourParts);
}

// The header says the same Windows as the manifest: 6.2 is Windows 8.
TEST_F(WindowsResources, HeaderNamesWindows8AsTheOldestSystem) {
    constexpr std::array<std::uint16_t, 2> windows8 = {6, 2};
    constexpr std::uint16_t kConsoleSubsystem = 3;
    EXPECT_EQ(header_.osVersion, windows8);
    EXPECT_EQ(header_.subsystemVersion, windows8);
    EXPECT_EQ(header_.subsystem, kConsoleSubsystem);
}

// The same source must give the same file, so nothing in the resources may
// depend on when they were built.
TEST_F(WindowsResources, ResourcesCarryNoTimeStamp) {
    ASSERT_FALSE(resources_.directoryTimeStamps.empty()) << "the program has no resources";
    for (const std::uint32_t stamp : resources_.directoryTimeStamps) {
        EXPECT_EQ(stamp, 0u);
    }
    const auto versions = OfType(kRtVersion);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(test::ParseVersionInfo(versions[0].data).fileDate, 0u);
}

}  // namespace
