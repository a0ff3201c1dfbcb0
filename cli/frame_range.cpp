// Parses --frames ranges with step and offset, bounded far below overflow
#include "cli/frame_range.h"

#include <cctype>

#include "cli/options.h"

namespace vesk::cli {
namespace {

// Frame numbers up to a billion: far beyond any shot, far from overflow.
constexpr int64_t kMaxFrame = 1000000000;

// Leaves at just past the digits read, so callers can chain calls along the text. It takes at most
// ten digits, which cannot overflow 64 bits; an eleventh makes the result false, as does a missing
// digit or a value above kMaxFrame.
bool readNumber(const std::string& text, std::size_t& at, int64_t& value) {
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 10)
        value = value * 10 + (text[at++] - '0');
    return at > start && value <= kMaxFrame &&
           (at == text.size() || !std::isdigit(static_cast<unsigned char>(text[at])));
}

[[noreturn]] void badRange(const std::string& option, const std::string& text, const std::string& form) {
    throw UsageError("--" + option + " must be " + form + " (frames 0 to " + std::to_string(kMaxFrame) + "), got '" +
                     text + "'");
}

}  // namespace

FrameRange FrameRange::parse(const std::string& text) {
    const std::string form = "FIRST-LAST[:STEP[+OFFSET]] with FIRST <= LAST and OFFSET < STEP";
    FrameRange r;
    std::size_t at = 0;
    if (!readNumber(text, at, r.first)) badRange("frames", text, form);
    // A lone number is a range of one frame: "7" gives 7 for both ends.
    r.last = r.first;
    if (at < text.size() && text[at] == '-') {
        ++at;
        if (!readNumber(text, at, r.last)) badRange("frames", text, form);
    }
    if (at < text.size() && text[at] == ':') {
        ++at;
        if (!readNumber(text, at, r.step) || r.step < 1) badRange("frames", text, form);
        if (at < text.size() && text[at] == '+') {
            ++at;
            if (!readNumber(text, at, r.offset)) badRange("frames", text, form);
        }
    }
    // Every optional part has been consumed by now, so leftover text, such as the x in "1-5x", is
    // refused here.
    if (at != text.size() || r.last < r.first || r.offset >= r.step) badRange("frames", text, form);
    return r;
}

std::vector<int64_t> FrameRange::frames() const {
    std::vector<int64_t> out;
    // "10-20:4+1" yields 11, 15 and 19. An offset that passes last, as in "5-5:3+2", yields no
    // frames.
    for (int64_t f = first + offset; f <= last; f += step) out.push_back(f);
    return out;
}

FrameSpan FrameSpan::parse(const std::string& option, const std::string& text) {
    FrameSpan s;
    std::size_t at = 0;
    // readNumber must run first: it moves at, and the tests after it look at the character
    // following the number.
    if (!readNumber(text, at, s.first) || at >= text.size() || text[at] != '-') badRange(option, text, "FIRST-LAST");
    ++at;
    if (!readNumber(text, at, s.last) || at != text.size() || s.last < s.first) badRange(option, text, "FIRST-LAST");
    return s;
}

double FrameSpan::position(int64_t frame) const {
    // A one-frame span gives 0 for every frame, which also keeps the divisor below from being
    // zero. For 10-20, frame 15 gives 0.5.
    if (last == first || frame <= first) return 0.0;
    if (frame >= last) return 1.0;
    return double(frame - first) / double(last - first);
}

}  // namespace vesk::cli
