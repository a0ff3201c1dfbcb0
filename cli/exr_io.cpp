// OpenEXR through the OpenEXR library, with size limits checked before any allocation
#include "cli/exr_io.h"

#include <sys/stat.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "cli/image_file.h"

namespace vesk::cli {

namespace {

ImageError unsupportedSize(const std::string& path, int64_t w, int64_t h) {
    return ImageError("cannot read " + quoted(path) + ": unsupported size " + std::to_string(w) + " x " +
                      std::to_string(h));
}

// The library allocates what a header claims as soon as it reads it: an
// attribute's declared size, and line tables for the data window's height.
// A few bytes can claim gigabytes, so the header is walked first: an
// attribute larger than the rest of the file, or a data window beyond the
// size limit, is refused before the library sees it. Only
// single-part scan-line and tiled files are walked; anything else is left to
// the library, which refuses what this reader cannot use.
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
    constexpr uint32_t kLongNames = 0x4, kNonImage = 0x8, kMultiPart = 0x10;  // the version's flag bits above 8
    if ((flags & (kNonImage | kMultiPart)) != 0) return;
    const std::size_t maxName = (flags & kLongNames) != 0 ? 255 : 31;
    auto readText = [&](std::string& text) {
        text.clear();
        for (char c; in.get(c);) {
            if (c == '\0') return true;
            if (text.size() == maxName) return false;
            text += c;
        }
        return false;
    };
    // Little-endian, as every number in the file.
    auto readInt32 = [&](int32_t& value) {
        unsigned char b[4];
        if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
        value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    };
    std::string name, type;
    int32_t size = 0;
    while (readText(name) && !name.empty() && readText(type) && readInt32(size)) {
        const int64_t left = fileSize - int64_t(in.tellg());
        if (size < 0 || size > left) {
            // The name is the file's text; only printable characters reach the terminal.
            for (char& c : name)
                if (c < 0x20 || c > 0x7e) c = '?';
            throw ImageError("cannot read " + quoted(path) + ": its header's \"" + name + "\" attribute claims " +
                             std::to_string(size) + " bytes, more than the file holds");
        }
        if (name == "dataWindow" && type == "box2i" && size == 16) {
            int32_t box[4];
            for (int32_t& v : box)
                if (!readInt32(v)) return;
            const int64_t w = int64_t(box[2]) - box[0] + 1;
            const int64_t h = int64_t(box[3]) - box[1] + 1;
            if (w <= 0 || h <= 0 || w * h > kMaxPixels) throw unsupportedSize(path, w, h);
        } else {
            in.seekg(size, std::ios::cur);
        }
    }
}

}  // namespace

// Colour is premultiplied by the format's convention.

Image readExr(const std::string& path) {
    try {
        checkExrHeader(path);
        Imf::InputFile file(path.c_str());
        const Imath::Box2i dw = file.header().dataWindow();
        const Imath::Box2i display = file.header().displayWindow();
        const int64_t w = int64_t(dw.max.x) - dw.min.x + 1;
        const int64_t h = int64_t(dw.max.y) - dw.min.y + 1;
        if (w <= 0 || h <= 0 || w * h > kMaxPixels) throw unsupportedSize(path, w, h);
        // The layer is the display window; layer coordinates must stay within
        // 32 bits wherever the data window lies.
        const int64_t lw = int64_t(display.max.x) - display.min.x + 1;
        const int64_t lh = int64_t(display.max.y) - display.min.y + 1;
        const int64_t offsetX = int64_t(dw.min.x) - display.min.x;
        const int64_t offsetY = int64_t(dw.min.y) - display.min.y;
        constexpr int64_t kReach = int64_t(1) << 28;
        if (lw <= 0 || lh <= 0 || lw * lh > kMaxPixels || offsetX < -kReach || offsetX > kReach || offsetY < -kReach ||
            offsetY > kReach)
            throw ImageError("cannot read " + quoted(path) + ": unsupported display window " + std::to_string(lw) +
                             " x " + std::to_string(lh) + " with the data at " + std::to_string(offsetX) + ", " +
                             std::to_string(offsetY));
        const Imf::ChannelList& channels = file.header().channels();
        const bool rgb = channels.findChannel("R") || channels.findChannel("G") || channels.findChannel("B");
        const bool grey = channels.findChannel("Y") != nullptr;
        if (!rgb && !grey) throw ImageError("cannot read " + quoted(path) + ": no R, G, B or Y channel");
        // A header is a few bytes and may claim any size: a file too small to
        // hold its data window's samples, even at the best compression the
        // format has (deflate's), is refused before the picture is allocated.
        uint64_t storedBytes = 0;
        for (auto c = channels.begin(); c != channels.end(); ++c) {
            const uint64_t sampling =
                uint64_t(std::max(c.channel().xSampling, 1)) * uint64_t(std::max(c.channel().ySampling, 1));
            storedBytes += uint64_t(w) * uint64_t(h) * (c.channel().type == Imf::HALF ? 2u : 4u) / sampling;
        }
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            storedBytes / kDeflateMaxRatio > uint64_t(info.st_size))
            throw ImageError("cannot read " + quoted(path) + ": the file ends before the " + std::to_string(w) + " x " +
                             std::to_string(h) + " pixels its header claims");
        Image image{int32_t(w), int32_t(h)};
        image.naturalDepth = 2;
        image.left = int32_t(offsetX);
        image.top = int32_t(offsetY);
        image.layerWidth = int32_t(lw);
        image.layerHeight = int32_t(lh);
        image.fileX = display.min.x;
        image.fileY = display.min.y;
        // The frame buffer's base is placed so that the data window's
        // top-left pixel lands on the first element.
        char* base = reinterpret_cast<char*>(image.rgba.data()) -
                     (int64_t(dw.min.x) + int64_t(dw.min.y) * w) * int64_t(4 * sizeof(float));
        const std::size_t xs = 4 * sizeof(float);
        const std::size_t ys = xs * std::size_t(w);
        Imf::FrameBuffer fb;
        if (rgb) {
            const char* names[3] = {"R", "G", "B"};
            for (int c = 0; c < 3; ++c)
                fb.insert(names[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float), xs, ys, 1, 1, 0.0));
        } else {
            fb.insert("Y", Imf::Slice(Imf::FLOAT, base, xs, ys, 1, 1, 0.0));
        }
        fb.insert("A", Imf::Slice(Imf::FLOAT, base + 3 * sizeof(float), xs, ys, 1, 1, 1.0));
        file.setFrameBuffer(fb);
        file.readPixels(dw.min.y, dw.max.y);
        if (!rgb) {
            for (std::size_t i = 0; i < image.rgba.size(); i += 4)
                image.rgba[i + 1] = image.rgba[i + 2] = image.rgba[i];
        }
        return image;
    } catch (const ImageError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw ImageError("cannot read " + quoted(path) + ": " + e.what());
    }
}

void writeExr(const std::string& path, const std::string& target, const Image& image) {
    try {
        // Display window: the layer; data window: the pixels, both in the
        // file's coordinates (the layer's corner where the input had it).
        const int64_t x0 = int64_t(image.fileX) + image.left;
        const int64_t y0 = int64_t(image.fileY) + image.top;
        const int64_t lw = image.layerWidth > 0 ? image.layerWidth : image.width;
        const int64_t lh = image.layerHeight > 0 ? image.layerHeight : image.height;
        constexpr int64_t kLow = INT32_MIN / 2, kHigh = INT32_MAX / 2;
        if (x0 < kLow || y0 < kLow || x0 + image.width > kHigh || y0 + image.height > kHigh ||
            int64_t(image.fileX) + lw > kHigh || int64_t(image.fileY) + lh > kHigh)
            throw ImageError("cannot write " + quoted(target) + ": the picture's coordinates are out of range");
        const Imath::Box2i display(Imath::V2i(image.fileX, image.fileY),
                                   Imath::V2i(int(image.fileX + lw - 1), int(image.fileY + lh - 1)));
        const Imath::Box2i data(Imath::V2i(int(x0), int(y0)),
                                Imath::V2i(int(x0 + image.width - 1), int(y0 + image.height - 1)));
        Imf::Header header(display, data);
        header.compression() = Imf::ZIP_COMPRESSION;
        for (const char* name : {"R", "G", "B", "A"}) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        Imf::OutputFile file(path.c_str(), header, 1);
        char* base = const_cast<char*>(reinterpret_cast<const char*>(image.rgba.data())) -
                     (x0 + y0 * int64_t(image.width)) * int64_t(4 * sizeof(float));
        const std::size_t xs = 4 * sizeof(float);
        const std::size_t ys = xs * std::size_t(image.width);
        Imf::FrameBuffer fb;
        const char* names[4] = {"R", "G", "B", "A"};
        for (int c = 0; c < 4; ++c) fb.insert(names[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float), xs, ys));
        file.setFrameBuffer(fb);
        file.writePixels(image.height);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw ImageError("cannot write " + quoted(target) + ": " + e.what());
    }
}

}  // namespace vesk::cli
