// Pinned reference renders: a few small pictures through solvane, one per
// shape, depth and blend path, whose pixel digests are committed. The kernels
// are checked against the scalar reference elsewhere; this is what catches
// the reference itself drifting. Regenerate the digests only with
// scripts/update-reference-renders.sh, which shows the pictures that changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

struct Case {
    const char* name;
    int inputBits;    // 8 or 16: the input PNG
    const char* out;  // output extension: png or exr
    std::vector<std::string> options;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"circle-8", 8, "png", {"--depth", "8", "--radius", "6", "--gain", "4"}},
        {"ring-16", 16, "png", {"--depth", "16", "--shape", "ring", "--radius", "5", "--gain", "2"}},
        {"donut-32", 16, "exr", {"--depth", "32", "--shape", "donut", "--radius", "5", "--gain", "6"}},
        {"spiral-8", 8, "png", {"--depth", "8", "--shape", "spiral", "--radius", "7", "--rotation", "30"}},
        {"star3-16", 16, "png", {"--depth", "16", "--shape", "star3", "--radius", "6", "--jitter", "0"}},
        {"star5-32", 16, "exr", {"--depth", "32", "--shape", "star5", "--radius", "6", "--quality", "high"}},
        {"star8-8", 8, "png", {"--depth", "8", "--shape", "star8", "--radius", "6", "--samples", "200"}},
        {"threshold-16",
         16,
         "png",
         {"--depth", "16", "--radius", "5", "--gain", "8", "--threshold", "60", "--softness", "20"}},
        {"mix-32", 16, "exr", {"--depth", "32", "--radius", "4", "--gain", "3", "--mix", "40"}},
        {"grown-32", 8, "exr", {"--depth", "32", "--radius", "4", "--no-repeat-edges"}},
        {"layer-8", 8, "png", {"--depth", "8", "--shape", "layer", "--radius", "6", "--gain", "4"}},
        {"classic-16", 16, "png", {"--depth", "16", "--path", "classic", "--radius", "5", "--gain", "5"}},
    };
    return all;
}

// A dark gradient with a few small lights of different colours and one
// half-transparent corner: enough structure for every control to matter.
Png scene(int bits) {
    Png png;
    png.bits = bits;
    png.channels = 4;
    png.width = 40;
    png.height = 28;
    png.samples.assign(std::size_t(png.width * png.height * 4), 0);
    const double full = bits == 16 ? 65535.0 : 255.0;
    for (int32_t y = 0; y < png.height; ++y)
        for (int32_t x = 0; x < png.width; ++x) {
            const double g = 0.05 + 0.1 * double(x) / double(png.width);
            png.at(x, y, 0) = uint16_t(g * full);
            png.at(x, y, 1) = uint16_t(g * 0.8 * full);
            png.at(x, y, 2) = uint16_t((0.1 + 0.05 * double(y) / double(png.height)) * full);
            png.at(x, y, 3) = uint16_t((x < 6 && y < 6 ? 0.5 : 1.0) * full);
        }
    const struct {
        int32_t x, y;
        double r, g, b;
    } lights[] = {{8, 7, 1, 0.9, 0.6}, {20, 14, 0.6, 0.8, 1}, {31, 9, 1, 0.3, 0.2}, {13, 22, 0.9, 1, 0.9}};
    for (const auto& l : lights) {
        png.at(l.x, l.y, 0) = uint16_t(l.r * full);
        png.at(l.x, l.y, 1) = uint16_t(l.g * full);
        png.at(l.x, l.y, 2) = uint16_t(l.b * full);
        png.at(l.x + 1, l.y, 0) = uint16_t(l.r * full);
        png.at(l.x + 1, l.y, 1) = uint16_t(l.g * full);
        png.at(l.x + 1, l.y, 2) = uint16_t(l.b * full);
    }
    return png;
}

// A small off-centre triangle as the aperture, so that a mirrored or shifted
// shape changes the picture.
Png aperture() {
    Png png;
    png.bits = 8;
    png.channels = 1;
    png.width = 15;
    png.height = 15;
    png.samples.assign(std::size_t(png.width * png.height), 0);
    for (int32_t y = 2; y < 13; ++y)
        for (int32_t x = 3; x <= 3 + (y - 2); ++x) png.at(x, y, 0) = 255;
    return png;
}

uint64_t fnv1a(const void* data, std::size_t size, uint64_t hash) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}

// The digest of what the file holds, decoded, so that an encoder's choices
// (compression, chunking) do not move it.
std::string digestOf(const std::string& path, bool exr) {
    uint64_t hash = 0xcbf29ce484222325ull;
    int32_t size[2];
    if (exr) {
        const Exr image = readExr(path);
        size[0] = image.width;
        size[1] = image.height;
        hash = fnv1a(size, sizeof size, hash);
        hash = fnv1a(image.rgba.data(), image.rgba.size() * sizeof(float), hash);
    } else {
        const Png image = readPng(path);
        size[0] = image.width;
        size[1] = image.height;
        hash = fnv1a(size, sizeof size, hash);
        hash = fnv1a(image.samples.data(), image.samples.size() * sizeof(uint16_t), hash);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::map<std::string, std::string> pinned() {
    std::map<std::string, std::string> digests;
    std::ifstream in(VESK_REFERENCE_DIGESTS);
    std::string name, digest;
    while (in >> name >> digest) digests[name] = digest;
    return digests;
}

// One run per kernel choice: the machine's best and the scalar reference must
// both give the pinned pictures.
TEST(ReferenceRenders, EveryCaseGivesItsPinnedPicture) {
    TempDir dir;
    writePng(dir.file("scene8.png"), scene(8));
    writePng(dir.file("scene16.png"), scene(16));
    writePng(dir.file("aperture.png"), aperture());
    const char* update = std::getenv("VESK_UPDATE_REFERENCES");  // folder for new pictures
    const std::map<std::string, std::string> expected = pinned();
    std::ostringstream current;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.file(c.inputBits == 16 ? "scene16.png" : "scene8.png");
        const std::string out = dir.file(std::string(c.name) + "." + c.out);
        std::vector<std::string> args = {"render", input, out, "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (std::string(c.name) == "layer-8") args.insert(args.end(), {"--shape-layer", dir.file("aperture.png")});
        std::string digests[2];
        for (int scalar = 0; scalar < 2; ++scalar) {
            std::vector<std::pair<std::string, std::string>> env;
            if (scalar == 1) env.emplace_back("VESK_FORCE_SCALAR", "1");
            const RunResult run = runSolvane(args, env);
            ASSERT_EQ(run.status, 0) << run.err;
            digests[scalar] = digestOf(out, std::strcmp(c.out, "exr") == 0);
        }
        EXPECT_EQ(digests[0], digests[1]) << "the fastest kernel and the scalar reference disagree";
        current << c.name << ' ' << digests[1] << '\n';
        if (update != nullptr) {
            if (expected.count(c.name) == 0 || expected.at(c.name) != digests[1]) {
                const std::string kept = std::string(update) + "/" + c.name + "." + c.out;
                std::ifstream src(out, std::ios::binary);
                std::ofstream dst(kept, std::ios::binary);
                dst << src.rdbuf();
                std::printf("changed: %s -> %s\n", c.name, kept.c_str());
            }
            continue;
        }
        auto it = expected.find(c.name);
        ASSERT_NE(it, expected.end()) << "no pinned digest; run scripts/update-reference-renders.sh";
        EXPECT_EQ(digests[1], it->second) << "the reference render changed";
    }
    if (update != nullptr) {
        std::ofstream(std::string(update) + "/digests.txt") << current.str();
    }
}

}  // namespace
}  // namespace vesk::clitest
