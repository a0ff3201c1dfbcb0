// Numbered file-name patterns, the way image sequences name their frames
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::cli {

// A numbered file name: "shot.%04d.exr" or "shot.####.exr" (the frame number
// zero-padded to four digits), "shot.%d.exr" (not padded). The number is in
// the file's name, not in a folder's.
class FramePattern {
public:
    // The pattern in `path`, or nothing when it names a single file. A name
    // with more than one number field is a UsageError naming `what`.
    static std::optional<FramePattern> parse(const std::string& path, const std::string& what);

    // The file of one frame; a number wider than the padding keeps all its digits.
    std::string nameFor(int64_t frame) const;
    // The frames whose files exist, in increasing order.
    std::vector<int64_t> framesOnDisk() const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::string folder_;  // "" or ending in '/'
    std::string prefix_, suffix_;
    int32_t width_ = 0;  // 0: no padding
};

}  // namespace vesk::cli
