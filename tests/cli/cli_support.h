// What the command-line tests share: running solvane, temporary folders, independent picture readers
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vesk::clitest {

// One run of the solvane binary.
struct RunResult {
    int status = -1;  // exit status; 128 + n when killed by signal n
    std::string out;
    std::string err;
};

RunResult runSolvane(const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env = {});

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

bool fileExists(const std::string& path);
std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

// A PNG as stored: straight samples, `channels` per pixel (1 grey, 2 grey +
// alpha, 3 RGB, 4 RGBA), 8 or 16 bits, written and read with libpng.
struct Png {
    int32_t width = 0, height = 0, bits = 8, channels = 4;
    bool interlaced = false;  // Adam7 when written
    std::vector<uint16_t> samples;
    uint16_t& at(int32_t x, int32_t y, int32_t c) {
        return samples[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels) + std::size_t(c)];
    }
    uint16_t at(int32_t x, int32_t y, int32_t c) const {
        return samples[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels) + std::size_t(c)];
    }
};
void writePng(const std::string& path, const Png& png);
// An opaque 8-bit RGB picture whose samples step by `stride` (mod 256), so
// that neighbouring pixels differ.
Png opaquePng(int stride, int32_t w, int32_t h);
Png readPng(const std::string& path);  // any PNG, returned as stored (no transforms but 16-bit byte order)

// An OpenEXR file's R, G, B, A as floats (premultiplied by convention), and
// its two windows: the data window's origin, the display window (left, top,
// width, height). A display width of 0 writes the data window as the display window.
struct Exr {
    int32_t width = 0, height = 0;
    std::vector<float> rgba;
    int32_t dataX = 0, dataY = 0;
    int32_t displayX = 0, displayY = 0, displayWidth = 0, displayHeight = 0;
    float& at(int32_t x, int32_t y, int32_t c) {
        return rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + std::size_t(c)];
    }
    float at(int32_t x, int32_t y, int32_t c) const {
        return rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + std::size_t(c)];
    }
};
void writeExr(const std::string& path, const Exr& exr, bool half);
Exr readExr(const std::string& path);

}  // namespace vesk::clitest
