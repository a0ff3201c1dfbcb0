// A small JSON reader and writer for presets, strict about every key and value
#include "cli/preset_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "core/param_index.h"

namespace vesk::cli {
namespace {

// Presets are a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxPresetBytes = 1 << 20;

enum class JsonType { Number, String, Bool };

struct JsonValue {
    JsonType type;
    std::string text;  // a number as written, a string unescaped, "true" or "false"
};

// The subset of JSON a preset is: one object of numbers, strings and booleans.
class PresetParser {
public:
    PresetParser(const std::string& text, const std::string& path) : s_(text), path_(path) {}

    std::vector<std::pair<std::string, JsonValue>> object() {
        std::vector<std::pair<std::string, JsonValue>> members;
        skipSpace();
        expect('{');
        skipSpace();
        if (peek() == '}') {
            ++at_;
        } else {
            while (true) {
                skipSpace();
                std::string key = string();
                skipSpace();
                expect(':');
                skipSpace();
                members.emplace_back(key, value(key));
                skipSpace();
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect('}');
                break;
            }
        }
        skipSpace();
        if (at_ != s_.size()) fail("unexpected text after the object");
        return members;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw UsageError("preset '" + path_ + "': not a preset (" + what + " at byte " + std::to_string(at_ + 1) + ")");
    }
    char peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++at_;
    }
    void skipSpace() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
    }
    std::string string() {
        expect('"');
        std::string out;
        while (true) {
            if (at_ >= s_.size()) fail("unterminated string");
            const char c = s_[at_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = peek();
            ++at_;
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    if (at_ + 4 > s_.size()) fail("short \\u escape");
                    unsigned code = 0;
                    const auto [end, ec] = std::from_chars(s_.data() + at_, s_.data() + at_ + 4, code, 16);
                    if (ec != std::errc() || end != s_.data() + at_ + 4) fail("bad \\u escape");
                    at_ += 4;
                    if (code >= 0xD800 && code <= 0xDFFF) fail("surrogate \\u escape");
                    // UTF-8 for the basic plane.
                    if (code < 0x80) {
                        out += char(code);
                    } else if (code < 0x800) {
                        out += char(0xC0 | (code >> 6));
                        out += char(0x80 | (code & 0x3F));
                    } else {
                        out += char(0xE0 | (code >> 12));
                        out += char(0x80 | ((code >> 6) & 0x3F));
                        out += char(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default:
                    fail("bad escape");
            }
        }
    }
    JsonValue value(const std::string& key) {
        const char c = peek();
        if (c == '"') return {JsonType::String, string()};
        if (s_.compare(at_, 4, "true") == 0) {
            at_ += 4;
            return {JsonType::Bool, "true"};
        }
        if (s_.compare(at_, 5, "false") == 0) {
            at_ += 5;
            return {JsonType::Bool, "false"};
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            const std::size_t start = at_;
            while (at_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '-' ||
                                       s_[at_] == '+' || s_[at_] == '.' || s_[at_] == 'e' || s_[at_] == 'E'))
                ++at_;
            return {JsonType::Number, s_.substr(start, at_ - start)};
        }
        throw UsageError("preset '" + path_ + "': " + key + " must be a number, a string, true or false");
    }

    const std::string& s_;
    const std::string& path_;
    std::size_t at_ = 0;
};

// The shortest text that reads back as the same double.
std::string shortest(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

std::string numberOrRamp(const std::string& text) {
    auto one = [](const std::string& t) {
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(t.c_str(), &end);
        return end == t.c_str() + t.size() && errno == 0 ? shortest(v) : t;
    };
    const std::size_t dots = text.find("..");
    if (dots == std::string::npos) return one(text);
    return "\"" + one(text.substr(0, dots)) + ".." + one(text.substr(dots + 2)) + "\"";
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

ParsedArgs readPreset(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw UsageError("cannot read preset '" + path + "': " + std::strerror(errno));
    std::ostringstream content;
    content << file.rdbuf();
    if (content.str().size() > kMaxPresetBytes) throw UsageError("preset '" + path + "': too large to be a preset");
    const std::string text = content.str();

    ParsedArgs out;
    out.keyPrefix = "";
    std::set<std::string> seen;
    const std::vector<ControlDescription> controls = controlDescriptions(ControlSet::All);
    for (const auto& [key, value] : PresetParser(text, path).object()) {
        const std::string& name = key;  // a structured binding cannot be captured before C++20's fix in clang 16
        const auto control =
            std::find_if(controls.begin(), controls.end(), [&](const ControlDescription& c) { return c.name == name; });
        if (control == controls.end()) {
            std::string known;
            for (const ControlDescription& c : controls) known += (known.empty() ? "" : ", ") + c.name;
            throw UsageError("preset '" + path + "': unknown key '" + key + "' (the keys are " + known + ")");
        }
        if (!seen.insert(key).second) throw UsageError("preset '" + path + "': key '" + key + "' appears twice");
        switch (control->kind) {
            case ControlKind::Switch:
                if (value.type != JsonType::Bool)
                    throw UsageError("preset '" + path + "': " + key + " must be true or false, got '" + value.text +
                                     "'");
                out.values[value.text == "true" ? "repeat-edges" : "no-repeat-edges"] = "";
                break;
            case ControlKind::Number:
                out.values[key] = value.text;
                break;
            case ControlKind::Choice:
            case ControlKind::Path:
                if (value.type != JsonType::String)
                    throw UsageError("preset '" + path + "': " + key + " must be a string, got " + value.text);
                out.values[key] = value.text;
                break;
        }
    }
    try {
        (void)readEffectControls(out, ControlSet::All);
    } catch (const UsageError& e) {
        throw UsageError("preset '" + path + "': " + e.what());
    }
    return out;
}

ParsedArgs withPreset(const ParsedArgs& commandLine, const ParsedArgs& preset) {
    ParsedArgs merged = commandLine;
    const bool edgesGiven = commandLine.has("repeat-edges") || commandLine.has("no-repeat-edges");
    for (const auto& [key, value] : preset.values) {
        if ((key == "repeat-edges" || key == "no-repeat-edges") && edgesGiven) continue;
        // --samples on the command line overrides a preset's quality, as it would a default.
        if (key == "quality" && commandLine.has("samples") && !commandLine.has("quality")) continue;
        merged.values.emplace(key, value);
    }
    return merged;
}

std::string presetText(const ParsedArgs& args) {
    // Checked first: a preset is only ever written with values valid for the effect.
    const EffectControls controls = readEffectControls(args, ControlSet::All);
    std::string out = "{\n";
    bool first = true;
    auto member = [&](const std::string& key, const std::string& json) {
        out += first ? "" : ",\n";
        out += "  " + jsonString(key) + ": " + json;
        first = false;
    };
    for (const ControlDescription& c : controlDescriptions(ControlSet::All)) {
        // The sample count belongs to the custom quality only.
        if (c.name == "samples" && controls.fixed.quality.value_or(0) != kQualityCustom) continue;
        switch (c.kind) {
            case ControlKind::Number:
                member(c.name, numberOrRamp(args.get(c.name).value_or(c.defaultText)));
                break;
            case ControlKind::Choice:
                if (c.name == "quality" && controls.fixed.quality)
                    member(c.name, jsonString(std::string(qualityNames()[std::size_t(*controls.fixed.quality - 1)])));
                else
                    member(c.name, jsonString(lower(args.get(c.name).value_or(c.defaultText))));
                break;
            case ControlKind::Path:
                if (auto p = args.get(c.name)) member(c.name, jsonString(*p));
                break;
            case ControlKind::Switch: {
                const bool on = controls.fixed.repeatEdges.value_or(c.defaultText == "true");
                member(c.name, on ? "true" : "false");
                break;
            }
        }
    }
    return out + "\n}\n";
}

}  // namespace vesk::cli
