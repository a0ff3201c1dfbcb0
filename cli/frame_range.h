// Which frames a job renders, so a batch can be split across machines by range or by offset
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::cli {

// "--frames A-B[:STEP[+OFFSET]]" (or a single frame "A"): frames A + OFFSET,
// A + OFFSET + STEP, ... up to B. A batch is split across machines by giving
// each job its own range ("1-50", "51-100") or its own offset with a common
// step ("1-100:4+0" ... "1-100:4+3"); ramps run over A..B either way.
struct FrameRange {
    int64_t first = 0, last = 0;
    int64_t step = 1, offset = 0;

    // UsageError naming --frames for anything else; OFFSET must be below STEP.
    static FrameRange parse(const std::string& text);
    std::vector<int64_t> frames() const;
};

// "--ramp-frames A-B": the frames a ramp runs between.
struct FrameSpan {
    int64_t first = 0, last = 0;
    static FrameSpan parse(const std::string& option, const std::string& text);
    // 0 on the first frame, 1 on the last, linear between; frames outside
    // the span hold the nearer end, a span of one frame is 0 throughout.
    double position(int64_t frame) const;
};

}  // namespace vesk::cli
