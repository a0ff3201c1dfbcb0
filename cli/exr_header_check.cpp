// Walks an OpenEXR header as the library will read it, refusing claims the file cannot back before the library allocates them
#include "cli/exr_header_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "cli/image_file.h"
#include "cli/image_io.h"

namespace vesk::cli {
namespace {

// The library allocates what a header claims as soon as it reads it: an
// attribute's declared size, a preview's pixels, each string of a string
// list, and tables of chunk offsets for the data window. A few bytes can
// claim gigabytes, so the header is walked first, byte for byte as the
// library reads it. The library reads the values of the types it knows by
// their own layout, whatever the declared size says (a channel list up to
// its empty name, a box as four numbers), and every name of up to 255
// characters, whatever the version's long-names flag says; the walk does the
// same, or it would lose its place and hand the library the rest unchecked.

// The bytes the library reads for a value of a type with a fixed layout;
// 0 for the other types.
int64_t fixedValueBytes(const std::string& type) {
    static const struct {
        const char* type;
        int64_t bytes;
    } kFixed[] = {{"box2i", 16},   {"box2f", 16},    {"chromaticities", 32}, {"compression", 1}, {"deepImageState", 1},
                  {"double", 8},   {"envmap", 1},    {"float", 4},           {"int", 4},         {"keycode", 28},
                  {"lineOrder", 1}, {"m33d", 72},    {"m33f", 36},           {"m44d", 128},      {"m44f", 64},
                  {"rational", 8}, {"tiledesc", 9},  {"timecode", 8},        {"v2d", 16},        {"v2f", 8},
                  {"v2i", 8},      {"v3d", 24},      {"v3f", 12},            {"v3i", 12}};
    for (const auto& f : kFixed)
        if (type == f.type) return f.bytes;
    return 0;
}

// Scan lines per chunk for each compression the library knows.
int64_t linesPerChunk(int compression) {
    switch (compression) {
        case 3:  // ZIP
        case 5:  // PXR24
            return 16;
        case 4:  // PIZ
        case 6:  // B44
        case 7:  // B44A
        case 8:  // DWAA
            return 32;
        case 9:  // DWAB
            return 256;
        default:  // none, RLE, ZIPS
            return 1;
    }
}

class HeaderWalk {
public:
    HeaderWalk(const std::string& path, std::ifstream& in, int64_t fileSize)
        : path_(path), in_(in), fileSize_(fileSize) {}

    // One header, up to its empty name, and the table of chunks it implies;
    // false when it is cut short or empty.
    bool header() {
        facts_ = Facts{};
        std::string name, type;
        for (bool any = false;; any = true) {
            if (!text(name)) return false;
            if (name.empty()) {
                if (any) checkWindowClaims();
                return any;
            }
            int32_t size = 0;
            if (!text(type) || !int32(size)) return false;
            if (size < 0 || size > left()) refuseAttribute(name, std::to_string(size) + " bytes");
            if (!value(name, type, size)) return false;
        }
    }

private:
    // What a header says about its pixels and its chunks, whose table of
    // 8-byte offsets the library allocates before reading it: a part of a
    // multi-part file says how many there are, a single part implies it by
    // its data window.
    struct Facts {
        bool window = false, tiled = false;
        double sampleBytes = 0.0;  // stored bytes per pixel of the data window, over all channels
        int64_t width = 0, height = 0, tileWidth = 0, tileHeight = 0, chunkCount = 0;
        int compression = 0;
    };

    // What the data window implies: the library allocates buffers for its
    // lines or tiles, and tables of their offsets, when it opens the file.
    void checkWindowClaims() const {
        const Facts& f = facts_;
        // The pixels at deflate's best ratio, the most any compression gives.
        const double stored = double(f.width) * double(f.height) * f.sampleBytes;
        if (f.window && stored / double(kDeflateMaxRatio) > double(fileSize_))
            throw ImageError("cannot read " + quoted(path_) + ": the file ends before the " + std::to_string(f.width) +
                             " x " + std::to_string(f.height) + " pixels its header claims");
        int64_t chunks = f.chunkCount;
        if (f.window && f.tiled && f.tileWidth > 0 && f.tileHeight > 0) {
            // The first level's tiles alone; the library refuses tiles of no size.
            chunks = std::max(chunks, ((f.width + f.tileWidth - 1) / f.tileWidth) *
                                          ((f.height + f.tileHeight - 1) / f.tileHeight));
        } else if (f.window && !f.tiled) {
            const int64_t lines = linesPerChunk(f.compression);
            chunks = std::max(chunks, (f.height + lines - 1) / lines);
        }
        if (chunks > fileSize_ / 8)
            throw ImageError("cannot read " + quoted(path_) + ": the file ends before the table of its " +
                             std::to_string(chunks) + " pixel chunks");
    }

    int64_t left() const { return fileSize_ - int64_t(in_.tellg()); }

    bool text(std::string& out) {
        constexpr std::size_t kMaxName = 255;
        out.clear();
        for (char c; in_.get(c);) {
            if (c == '\0') return true;
            if (out.size() == kMaxName)
                throw ImageError("cannot read " + quoted(path_) + ": its header holds a name longer than " +
                                 std::to_string(kMaxName) + " characters");
            out += c;
        }
        return false;
    }

    // Little-endian, as every number in the file.
    bool int32(int32_t& v) {
        unsigned char b[4];
        if (!in_.read(reinterpret_cast<char*>(b), sizeof b)) return false;
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }

    bool skip(int64_t bytes) {
        if (bytes > left()) return false;  // the library's own read fails there
        in_.seekg(bytes, std::ios::cur);
        return bool(in_);
    }

    [[noreturn]] void refuseAttribute(std::string name, const std::string& claim) const {
        // The name is the file's text; only printable characters reach the terminal.
        for (char& c : name)
            if (c < 0x20 || c > 0x7e) c = '?';
        throw ImageError("cannot read " + quoted(path_) + ": its header's \"" + name + "\" attribute claims " + claim +
                         ", more than the file holds");
    }

    bool value(const std::string& name, const std::string& type, int32_t size) {
        if (type == "chlist") {
            // Entries of a name and 16 bytes (type, linear flag and three
            // spare bytes, sampling in x and y), up to an empty name.
            if (name == "channels") facts_.sampleBytes = 0;
            for (std::string channel;;) {
                if (!text(channel)) return false;
                if (channel.empty()) return true;
                int32_t pixelType = 0, spare = 0, xSampling = 0, ySampling = 0;
                if (!int32(pixelType) || !int32(spare) || !int32(xSampling) || !int32(ySampling)) return false;
                if (name == "channels")
                    facts_.sampleBytes += (pixelType == 1 ? 2.0 : 4.0) / double(std::max(xSampling, 1)) /
                                          double(std::max(ySampling, 1));
            }
        }
        if (type == "preview") {
            int32_t w = 0, h = 0;
            if (!int32(w) || !int32(h)) return false;
            // Four bytes a pixel; the pixel count alone may take all 64 bits.
            const uint64_t pixels = uint64_t(uint32_t(w)) * uint64_t(uint32_t(h));
            if (pixels > uint64_t(left()) / 4)
                refuseAttribute(name, "a " + std::to_string(uint32_t(w)) + " x " + std::to_string(uint32_t(h)) +
                                          " preview");
            return skip(int64_t(pixels) * 4);
        }
        if (type == "stringvector") {
            for (int64_t read = 0; read < size;) {
                int32_t length = 0;
                if (!int32(length)) return false;
                if (length < 0 || length > left()) refuseAttribute(name, "a string of " + std::to_string(length) + " bytes");
                if (!skip(length)) return false;
                read += 4 + int64_t(length);
            }
            return true;
        }
        const int64_t fixed = fixedValueBytes(type);
        if (fixed == 0) return skip(size);  // read by its size: a string, a list of floats, an unknown type
        if (fixed > left()) return false;
        unsigned char bytes[128];
        in_.read(reinterpret_cast<char*>(bytes), std::streamsize(fixed));
        if (!in_) return false;
        auto number = [&bytes](int at) {
            return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                           uint32_t(bytes[at + 3]) << 24);
        };
        Facts& f = facts_;
        if (name == "dataWindow" && type == "box2i") {
            f.width = int64_t(number(8)) - number(0) + 1;
            f.height = int64_t(number(12)) - number(4) + 1;
            // Each side may reach 2^32, so the product is only formed once
            // both are known to be small enough.
            if (f.width <= 0 || f.height <= 0 || f.width > kMaxPixels || f.height > kMaxPixels / f.width)
                throw ImageError("cannot read " + quoted(path_) + ": unsupported size " + std::to_string(f.width) +
                                 " x " + std::to_string(f.height));
            f.window = true;
        } else if (name == "compression" && type == "compression") {
            f.compression = bytes[0];
        } else if (name == "tiles" && type == "tiledesc") {
            f.tiled = true;
            f.tileWidth = int64_t(uint32_t(number(0)));
            f.tileHeight = int64_t(uint32_t(number(4)));
        } else if (name == "chunkCount" && type == "int") {
            f.chunkCount = number(0);
        }
        return true;
    }

    const std::string& path_;
    std::ifstream& in_;
    const int64_t fileSize_;
    Facts facts_;
};

}  // namespace

void checkExrHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    in.seekg(0, std::ios::end);
    const int64_t fileSize = int64_t(in.tellg());
    in.seekg(0);
    unsigned char start[8];
    if (!in.read(reinterpret_cast<char*>(start), sizeof start)) return;
    const unsigned char magic[4] = {0x76, 0x2f, 0x31, 0x01};
    if (std::memcmp(start, magic, sizeof magic) != 0) return;
    const uint32_t flags = uint32_t(start[5]) | uint32_t(start[6]) << 8 | uint32_t(start[7]) << 16;
    constexpr uint32_t kMultiPart = 0x10;  // a flag bit above the version's 8
    HeaderWalk walk(path, in, fileSize);
    // A multi-part file holds headers up to an empty one.
    for (bool more = walk.header(); more && (flags & kMultiPart) != 0;) more = walk.header();
}

}  // namespace vesk::cli
