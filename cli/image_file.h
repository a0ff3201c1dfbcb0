// What the picture readers and writers share: their size limits, how they name a file in a message, owned FILE handles
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vesk::cli {

// Larger pictures than this are refused before any allocation: the host
// addresses pixels with 32-bit coordinates and the tool keeps floats.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Deflate never expands data by more than this factor (258-byte matches
// coded in 2 bits), so a file smaller than its claimed data / 1032 has ended
// early, whatever its header says; such a file is refused before the claimed
// size is allocated.
constexpr uint64_t kDeflateMaxRatio = 1032;

}  // namespace vesk::cli
