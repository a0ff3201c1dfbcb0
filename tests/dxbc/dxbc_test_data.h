// Access to the reference shader containers and their manifest, for the shader tool's tests
#pragma once

// Reading the reference containers of tests/data/dxbc.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace vesk::dxbc::testdata {

inline std::filesystem::path directory() { return VESK_DXBC_TESTDATA_DIR; }

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every container file, sorted by name.
inline std::vector<std::filesystem::path> containerFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory())) {
        if (entry.path().extension() == ".dxbc") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct ManifestEntry {
    std::string file;
    std::vector<std::string> chunks;
};

// The manifest's file names and chunk tags (its layout is fixed and simple).
inline std::vector<ManifestEntry> manifest() {
    const std::string text = readText(directory() / "manifest.json");
    const std::regex entryPattern(R"re("file":\s*"([^"]+)"[^\]]*"chunks":\s*\[([^\]]*)\])re");
    const std::regex tagPattern(R"re("([^"]+)")re");
    std::vector<ManifestEntry> entries;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entryPattern); it != std::sregex_iterator(); ++it) {
        ManifestEntry entry{(*it)[1].str(), {}};
        const std::string tags = (*it)[2].str();
        for (auto tag = std::sregex_iterator(tags.begin(), tags.end(), tagPattern); tag != std::sregex_iterator();
             ++tag) {
            entry.chunks.push_back((*tag)[1].str());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace vesk::dxbc::testdata
