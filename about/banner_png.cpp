// libpng decoding of the banner for builds without the Windows Imaging
// Component. The transforms mirror a conversion to 32-bit BGRA: no gamma or
// colour-space correction, opaque alpha for pictures without one.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "about/banner_codec.h"

namespace vesk {
namespace {

[[noreturn]] void undecodable() { throw std::runtime_error("Banner PNG could not be decoded"); }

// libpng's default handlers print to stderr; failures here become exceptions
// with the module's own message instead.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

struct MemoryReader {
    const uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->offset) png_error(png, "read beyond the end of the PNG");
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

// libpng reports errors by longjmp. Each step below sets its own jump target
// and keeps nothing with a destructor alive across it, so a jump skips no
// C++ clean-up; the read structures are freed by the guard in the caller.
struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadStructs() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
        if (png != nullptr) info = png_create_info_struct(png);
    }
    ~ReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    ReadStructs(const ReadStructs&) = delete;
    ReadStructs& operator=(const ReadStructs&) = delete;
};

bool readHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const png_byte colorType = png_get_color_type(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    else if ((colorType & PNG_COLOR_MASK_ALPHA) == 0)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return png_get_rowbytes(png, info) == png_size_t(*width) * 4;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

}  // namespace

BannerPixels decodeBannerPng(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) undecodable();
    ReadStructs read;
    if (read.png == nullptr || read.info == nullptr) undecodable();
    MemoryReader reader{bytes.data(), bytes.size(), 0};
    png_set_read_fn(read.png, &reader, readFromMemory);

    png_uint_32 width = 0, height = 0;
    if (!readHeader(read.png, read.info, &width, &height)) undecodable();
    if (width != png_uint_32(kBannerWidth) || height != png_uint_32(kBannerHeight))
        throw std::runtime_error("Unexpected banner dimensions");

    BannerPixels pixels(kBannerBytes, 0);
    std::vector<png_bytep> rows(kBannerHeight);
    for (int32_t y = 0; y < kBannerHeight; ++y) rows[std::size_t(y)] = pixels.data() + std::size_t(y) * kBannerRowBytes;
    if (!readRows(read.png, read.info, rows.data())) undecodable();
    return pixels;
}

}  // namespace vesk
