// Parses numbered file names and lists the frames whose files exist
#include "cli/frame_pattern.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "cli/options.h"

namespace vesk::cli {
namespace {

// Frame numbers stay far below what a 64-bit count of frames can step through.
constexpr std::size_t kMaxDigits = 12;

struct Field {
    std::size_t start = 0, length = 0;
    int32_t width = 0;
};

// Every number field in a file name: "%d", "%0Nd" or a run of '#'.
std::vector<Field> fieldsIn(const std::string& name) {
    std::vector<Field> fields;
    for (std::size_t i = 0; i < name.size();) {
        if (name[i] == '#') {
            std::size_t j = i;
            while (j < name.size() && name[j] == '#') ++j;
            fields.push_back({i, j - i, int32_t(j - i)});
            i = j;
        } else if (name[i] == '%') {
            std::size_t j = i + 1;
            std::string digits;
            while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) digits += name[j++];
            if (j < name.size() && name[j] == 'd' && (digits.empty() || (digits[0] == '0' && digits.size() <= 3))) {
                const int32_t width = digits.empty() ? 0 : std::stoi(digits);
                fields.push_back({i, j + 1 - i, width});
                i = j + 1;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return fields;
}

struct DirCloser {
    void operator()(DIR* d) const {
        if (d != nullptr) closedir(d);
    }
};

}  // namespace

std::optional<FramePattern> FramePattern::parse(const std::string& path, const std::string& what) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(nameStart);
    const std::vector<Field> fields = fieldsIn(name);
    if (fields.empty()) return std::nullopt;
    if (fields.size() > 1)
        throw UsageError(what + " '" + path + "' has more than one frame-number field (%04d or ####)");
    FramePattern p;
    p.text_ = path;
    p.folder_ = path.substr(0, nameStart);
    p.prefix_ = name.substr(0, fields[0].start);
    p.suffix_ = name.substr(fields[0].start + fields[0].length);
    p.width_ = fields[0].width;
    return p;
}

std::string FramePattern::nameFor(int64_t frame) const {
    // Appended piece by piece: GCC 12 reports a false -Wrestrict for inserts
    // at the front of a short string.
    const std::string digits = std::to_string(frame < 0 ? -frame : frame);
    std::string name = folder_;
    name += prefix_;
    if (frame < 0) name += '-';
    if (int32_t(digits.size()) < width_) name.append(std::size_t(width_) - digits.size(), '0');
    name += digits;
    name += suffix_;
    return name;
}

std::vector<int64_t> FramePattern::framesOnDisk() const {
    std::vector<int64_t> frames;
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder_.empty() ? "." : folder_.c_str()));
    if (!dir) return frames;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix_.size() + suffix_.size()) continue;
        if (name.compare(0, prefix_.size(), prefix_) != 0) continue;
        if (name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) != 0) continue;
        const std::string digits = name.substr(prefix_.size(), name.size() - prefix_.size() - suffix_.size());
        if (digits.size() > kMaxDigits ||
            !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            continue;
        // Only the names this pattern would write: padded to its width, and
        // no leading zero beyond it.
        if (int32_t(digits.size()) < width_) continue;
        if (digits.size() > 1 && digits[0] == '0' && int32_t(digits.size()) > width_) continue;
        const int64_t frame = std::stoll(digits);
        if (nameFor(frame) == folder_ + name) frames.push_back(frame);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

}  // namespace vesk::cli
