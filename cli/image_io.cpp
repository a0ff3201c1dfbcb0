// PNG and OpenEXR reading and writing, with size limits checked before any allocation
#include "cli/image_io.h"

#include "cli/straight_alpha.h"

#include <png.h>
#include <zlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace vesk::cli {
namespace {

// Larger pictures than this are refused before any allocation: the host
// addresses pixels with 32-bit coordinates and the tool keeps floats.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// ---- PNG through libpng. libpng reports errors by longjmp, so every
// function that calls it keeps only plain data in its own frame; buffers are
// owned by the caller.

struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = "";
};

void pngError(png_structp png, png_const_charp text) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

struct PngReadGuard {
    PngState state;
    ~PngReadGuard() { png_destroy_read_struct(&state.png, &state.info, nullptr); }
};

struct PngWriteGuard {
    PngState state;
    ~PngWriteGuard() { png_destroy_write_struct(&state.png, &state.info); }
};

struct PngLayout {
    png_uint_32 width = 0, height = 0;
    int bits = 8;
    bool hadAlpha = false;
    int passes = 1;  // interlaced files take 7
    // The image data's size before compression, as the file stores it: a
    // filter byte and the packed samples per row.
    uint64_t storedBytes = 0;
};

// Deflate never expands data by more than this factor (258-byte matches
// coded in 2 bits), so a file smaller than its claimed data / 1032 has ended
// early, whatever its header says; such a file is refused before the claimed
// size is allocated.
constexpr uint64_t kDeflateMaxRatio = 1032;

// Reads the header and sets the transforms that turn every PNG into RGBA at 8
// or 16 bits per channel, big-endian, as stored in the file.
bool pngReadHeader(PngState& s, std::FILE* file, PngLayout& layout) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_init_io(s.png, file);
    png_read_info(s.png, s.info);
    const uint64_t rowBits = uint64_t(png_get_image_width(s.png, s.info)) * png_get_channels(s.png, s.info) *
                             uint64_t(png_get_bit_depth(s.png, s.info));
    layout.storedBytes = uint64_t(png_get_image_height(s.png, s.info)) * (1 + (rowBits + 7) / 8);
    const int colorType = png_get_color_type(s.png, s.info);
    layout.hadAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    png_set_expand(s.png);
    png_set_gray_to_rgb(s.png);
    if (!layout.hadAlpha) png_set_add_alpha(s.png, 0xFFFF, PNG_FILLER_AFTER);
    layout.passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    layout.width = png_get_image_width(s.png, s.info);
    layout.height = png_get_image_height(s.png, s.info);
    layout.bits = png_get_bit_depth(s.png, s.info);
    return true;
}

bool pngReadAll(PngState& s, png_bytep* rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_image(s.png, rows);
    png_read_end(s.png, nullptr);
    return true;
}

bool pngReadRow(PngState& s, png_bytep row) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_row(s.png, row, nullptr);
    return true;
}

bool pngReadEnd(PngState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_end(s.png, nullptr);
    return true;
}

// Takes one decoded row: R, G, B, A samples, 16-bit ones big-endian.
using PngRowTake = std::function<void(int32_t y, const png_byte* row)>;

// Decodes a PNG to RGBA rows at its own bit depth (8 or 16), checked against
// the limits first. `start(layout)` sees the header before any pixel is read
// and returns false to read none; then `take` gets every row, top to bottom.
// Returns whether the pixels were read.
bool readPngRows(const std::string& path, std::FILE* file, const std::function<bool(const PngLayout&)>& start,
                 const PngRowTake& take) {
    PngReadGuard guard;
    PngState& s = guard.state;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, pngError, pngWarning);
    if (s.png == nullptr) throw std::bad_alloc();
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) throw std::bad_alloc();
    PngLayout layout;
    if (!pngReadHeader(s, file, layout)) throw ImageError("cannot read " + quoted(path) + ": " + s.message);
    if (layout.width == 0 || layout.height == 0 || int64_t(layout.width) * layout.height > kMaxPixels)
        throw ImageError("cannot read " + quoted(path) + ": unsupported size " + std::to_string(layout.width) + " x " +
                         std::to_string(layout.height));
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
        layout.storedBytes / kDeflateMaxRatio > uint64_t(info.st_size))
        throw ImageError("cannot read " + quoted(path) + ": the file ends before the " + std::to_string(layout.width) +
                         " x " + std::to_string(layout.height) + " pixels its header claims");
    if (layout.bits != 8 && layout.bits != 16)
        throw ImageError("cannot read " + quoted(path) + ": unsupported bit depth " + std::to_string(layout.bits));
    if (!start(layout)) return false;
    const std::size_t rowBytes = std::size_t(layout.width) * 4 * std::size_t(layout.bits / 8);
    if (layout.passes == 1) {
        // Rows arrive in order: one row's buffer is enough.
        std::vector<png_byte> row(rowBytes);
        for (png_uint_32 y = 0; y < layout.height; ++y) {
            if (!pngReadRow(s, row.data())) throw ImageError("cannot read " + quoted(path) + ": " + s.message);
            take(int32_t(y), row.data());
        }
        if (!pngReadEnd(s)) throw ImageError("cannot read " + quoted(path) + ": " + s.message);
        return true;
    }
    std::vector<png_byte> pixels(rowBytes * layout.height);
    std::vector<png_bytep> rows(layout.height);
    for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = pixels.data() + rowBytes * y;
    if (!pngReadAll(s, rows.data())) throw ImageError("cannot read " + quoted(path) + ": " + s.message);
    for (png_uint_32 y = 0; y < layout.height; ++y) take(int32_t(y), rows[y]);
    return true;
}

// Every 8-bit value's quotient, worked out once (the same doubles).
const std::array<double, 256> kByteValues = [] {
    std::array<double, 256> values{};
    for (int k = 0; k < 256; ++k) values[std::size_t(k)] = double(k) / 255.0;
    return values;
}();

// Straight alpha in the file, premultiplied inside, as the host keeps layers.
void premultiply(const double v[4], float* out) {
    out[0] = float(v[0] * v[3]);
    out[1] = float(v[1] * v[3]);
    out[2] = float(v[2] * v[3]);
    out[3] = float(v[3]);
}

Image readPng(const std::string& path, std::FILE* file) {
    Image image;
    readPngRows(
        path, file,
        [&image](const PngLayout& layout) {
            image = Image(int32_t(layout.width), int32_t(layout.height));
            image.naturalDepth = layout.bits == 16 ? 1 : 0;
            return true;
        },
        [&image](int32_t y, const png_byte* p) {
            float* out = image.at(0, y);
            if (image.naturalDepth == 1) {
                for (int32_t x = 0; x < image.width; ++x, p += 8, out += 4) {
                    double v[4];
                    for (int c = 0; c < 4; ++c) v[c] = double((p[2 * c] << 8) | p[2 * c + 1]) / 65535.0;
                    premultiply(v, out);
                }
            } else {
                for (int32_t x = 0; x < image.width; ++x, p += 4, out += 4) {
                    const double v[4] = {kByteValues[p[0]], kByteValues[p[1]], kByteValues[p[2]], kByteValues[p[3]]};
                    premultiply(v, out);
                }
            }
        });
    return image;
}

bool pngWriteStart(PngState& s, std::FILE* file, png_uint_32 width, png_uint_32 height, int bits) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_init_io(s.png, file);
    png_set_IHDR(s.png, s.info, width, height, bits, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The left-neighbour filter with run-length deflate: on the smooth
    // pictures this tool writes, a tenth of the default's time (which tries
    // every filter on every row, then deflates at level 6) for files of
    // about the same size.
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_strategy(s.png, Z_RLE);
    png_write_info(s.png, s.info);
    return true;
}

bool pngWriteRow(PngState& s, png_bytep row) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_write_row(s.png, row);
    return true;
}

bool pngWriteEnd(PngState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_write_end(s.png, nullptr);
    return true;
}

// Fills one row of the file's samples (R, G, B, A; 16-bit big-endian).
using PngRowFill = std::function<void(int32_t y, png_byte* row)>;

// A PNG of straight RGBA, a row at a time: no buffer for the whole picture.
void writePngRows(const std::string& path, std::FILE* file, int32_t width, int32_t height, int bits,
                  const PngRowFill& fill) {
    std::vector<png_byte> row(std::size_t(width) * 4 * std::size_t(bits / 8));
    PngWriteGuard guard;
    PngState& s = guard.state;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, pngError, pngWarning);
    if (s.png == nullptr) throw std::bad_alloc();
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) throw std::bad_alloc();
    bool ok = pngWriteStart(s, file, png_uint_32(width), png_uint_32(height), bits);
    for (int32_t y = 0; ok && y < height; ++y) {
        fill(y, row.data());
        ok = pngWriteRow(s, row.data());
    }
    if (!ok || !pngWriteEnd(s)) throw ImageError("cannot write " + quoted(path) + ": " + s.message);
}

void writePng(const std::string& path, std::FILE* file, const Image& image, int bits) {
    const double maxValue = bits == 16 ? 65535.0 : 255.0;
    writePngRows(path, file, image.width, image.height, bits, [&](int32_t y, png_byte* row) {
        for (int32_t x = 0; x < image.width; ++x) {
            uint32_t v[4];
            toStraight(image.at(x, y), maxValue, v);
            if (bits == 16) {
                for (int c = 0; c < 4; ++c, row += 2) {
                    row[0] = png_byte(v[c] >> 8);
                    row[1] = png_byte(v[c] & 0xFF);
                }
            } else {
                for (int c = 0; c < 4; ++c) *row++ = png_byte(v[c]);
            }
        }
    });
}

// ---- OpenEXR: colour is premultiplied by the format's convention.

Image readExr(const std::string& path) {
    try {
        Imf::InputFile file(path.c_str());
        const Imath::Box2i dw = file.header().dataWindow();
        const Imath::Box2i display = file.header().displayWindow();
        const int64_t w = int64_t(dw.max.x) - dw.min.x + 1;
        const int64_t h = int64_t(dw.max.y) - dw.min.y + 1;
        if (w <= 0 || h <= 0 || w * h > kMaxPixels)
            throw ImageError("cannot read " + quoted(path) + ": unsupported size " + std::to_string(w) + " x " +
                             std::to_string(h));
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

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// A temporary file next to the target, removed unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(const std::string& target) {
        const std::size_t slash = target.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        // The file is made with the mode any new file gets (0666 less the
        // umask, applied by the kernel as it creates it), under a fresh name
        // that no one else can have: O_EXCL refuses one that exists.
        // mkstemp would make it private, and reading the umask to widen it
        // means setting it, which races with every other thread's files.
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = dir + "." + name + ".tmp-";
            for (int i = 0; i < 8; ++i) candidate += kLetters[random() % (sizeof kLetters - 1)];
            fd_ = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                path_ = candidate;
                return;
            }
            if (errno != EEXIST) break;
        }
        throw ImageError("cannot write " + quoted(target) + ": " + std::strerror(errno));
    }
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    // Hands the descriptor over (to a FILE*) or closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void commit(const std::string& target) {
        if (std::rename(path_.c_str(), target.c_str()) != 0)
            throw ImageError("cannot write " + quoted(target) + ": " + std::strerror(errno));
        path_.clear();
    }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace

std::optional<ImageFormat> formatForName(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".png") return ImageFormat::Png;
    if (ext == ".exr") return ImageFormat::Exr;
    return std::nullopt;
}

float premultipliedByte(uint8_t colour, uint8_t alpha) {
    const double v[4] = {kByteValues[colour], 0.0, 0.0, kByteValues[alpha]};
    float out[4];
    premultiply(v, out);
    return out[0];
}

bool readPng8(const std::string& path, const std::function<void(int32_t width, int32_t height)>& size,
              const std::function<void(int32_t y, const uint8_t* rgba)>& row) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ImageError("cannot read " + quoted(path) + ": " + std::strerror(errno));
    unsigned char magic[8] = {};
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::fread(magic, 1, sizeof magic, file.get()) != 8 || std::memcmp(magic, kPng, 8) != 0) return false;
    std::rewind(file.get());
    return readPngRows(
        path, file.get(),
        [&size](const PngLayout& layout) {
            if (layout.bits != 8) return false;
            size(int32_t(layout.width), int32_t(layout.height));
            return true;
        },
        row);
}

Image readImage(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ImageError("cannot read " + quoted(path) + ": " + std::strerror(errno));
    unsigned char magic[8] = {};
    const std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const unsigned char kExr[4] = {0x76, 0x2F, 0x31, 0x01};
    if (got == 8 && std::memcmp(magic, kPng, 8) == 0) {
        std::rewind(file.get());
        return readPng(path, file.get());
    }
    if (got >= 4 && std::memcmp(magic, kExr, 4) == 0) {
        file.reset();
        return readExr(path);
    }
    throw ImageError("cannot read " + quoted(path) + ": not a PNG or OpenEXR file");
}

namespace {

// Writes through `write` into a temporary file beside `path`, renamed into
// place only when everything was written.
void writeAtomically(const std::string& path, const std::function<void(std::FILE*)>& write) {
    TempFile temp(path);
    FilePtr file(fdopen(temp.release(), "wb"));
    if (!file) throw ImageError("cannot write " + quoted(path) + ": " + std::strerror(errno));
    write(file.get());
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()) != 0)
        throw ImageError("cannot write " + quoted(path) + ": " + std::strerror(errno));
    std::FILE* raw = file.release();
    if (std::fclose(raw) != 0) throw ImageError("cannot write " + quoted(path) + ": " + std::strerror(errno));
    temp.commit(path);
}

void checkWritable(const std::string& path, std::optional<ImageFormat> format, int32_t width, int32_t height) {
    if (!format) throw ImageError("cannot write " + quoted(path) + ": the name must end in .png or .exr");
    if (width <= 0 || height <= 0) throw ImageError("cannot write " + quoted(path) + ": the picture is empty");
}

}  // namespace

void writeImage(const std::string& path, const Image& image, int pngBits) {
    const std::optional<ImageFormat> format = formatForName(path);
    checkWritable(path, format, image.width, image.height);
    if (*format == ImageFormat::Png) {
        writeAtomically(path, [&](std::FILE* file) { writePng(path, file, image, pngBits == 16 ? 16 : 8); });
    } else {
        TempFile temp(path);
        close(temp.release());
        writeExr(temp.path(), path, image);
        temp.commit(path);
    }
}

void writeHostPng8(const std::string& path, int32_t width, int32_t height,
                   const std::function<const uint8_t*(int32_t y)>& hostRow) {
    checkWritable(path, formatForName(path), width, height);
    if (formatForName(path) != ImageFormat::Png)
        throw ImageError("cannot write " + quoted(path) + ": only a PNG is written from 8-bit pixels");
    const ByteGridStraight& straight = ByteGridStraight::instance();
    writeAtomically(path, [&](std::FILE* file) {
        writePngRows(path, file, width, height, 8, [&](int32_t y, png_byte* row) {
            const uint8_t* argb = hostRow(y);
            for (int32_t x = 0; x < width; ++x, argb += 4, row += 4) straight.fromHostBytes(argb, row);
        });
    });
}

}  // namespace vesk::cli
