// Reads an OpenEXR file's header and decompresses every pixel chunk with the library's core, which checks each chunk's sizes
#include "cli/exr_chunk_check.h"

#include <OpenEXR/openexr.h>

#include <cstdint>
#include <string>

#include "cli/image_file.h"
#include "cli/image_io.h"

namespace vesk::cli {
namespace {

// The core's own words for what it found, the last it said; kept in the
// context's user data rather than printed.
void record(exr_const_context_t context, exr_result_t, const char* message) {
    void* detail = nullptr;
    if (exr_get_user_data(context, &detail) == EXR_ERR_SUCCESS && detail != nullptr && message != nullptr)
        *static_cast<std::string*>(detail) = message;
}

// `what` is the damaged part: the header or the pixel data.
[[noreturn]] void damaged(const std::string& path, const char* what, exr_result_t result, std::string detail) {
    if (detail.empty()) detail = exr_get_default_error_message(result);
    // The core's words may quote the file's own text: only printable
    // characters reach the terminal.
    for (char& c : detail)
        if (c < 0x20 || c > 0x7e) c = '?';
    throw ImageError("cannot read " + quoted(path) + ": its " + what + " is damaged (" + detail + ")");
}

struct ReadContext {
    exr_context_t context = nullptr;
    ReadContext() = default;
    ReadContext(const ReadContext&) = delete;
    ReadContext& operator=(const ReadContext&) = delete;
    ~ReadContext() {
        if (context != nullptr) exr_finish(&context);
    }
};

// One decode pipeline, reused chunk after chunk, destroyed with the walk.
class ChunkReader {
public:
    ChunkReader(exr_const_context_t context, const std::string& path, const std::string& detail, uint64_t fileSize)
        : context_(context), path_(path), detail_(detail), fileSize_(fileSize) {}
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;
    ~ChunkReader() {
        if (live_) exr_decoding_destroy(context_, &decode_);
    }

    // Reads chunk `info` and decompresses it, without unpacking its channels.
    void read(const exr_chunk_info_t& info) {
        // The core allocates what the chunk claims before it reads it.
        if (info.data_offset > fileSize_ || info.packed_size > fileSize_ - info.data_offset)
            ::vesk::cli::damaged(path_, "pixel data", EXR_ERR_CORRUPT_CHUNK,
                                 "a chunk of " + std::to_string(info.packed_size) + " bytes at byte " +
                                     std::to_string(info.data_offset) + " of " + std::to_string(fileSize_));
        // Stored as they are, the chunk's bytes are its lines.
        if (info.compression == EXR_COMPRESSION_NONE && info.packed_size != info.unpacked_size)
            ::vesk::cli::damaged(path_, "pixel data", EXR_ERR_CORRUPT_CHUNK,
                                 "an uncompressed chunk of " + std::to_string(info.packed_size) +
                                     " bytes for lines of " + std::to_string(info.unpacked_size));
        // The core of this library release fails to decompress the DWA
        // compressions without unpacking every channel, even for files the
        // library wrote: those chunks keep the checks above only.
        if (info.compression == EXR_COMPRESSION_DWAA || info.compression == EXR_COMPRESSION_DWAB) return;
        exr_result_t result = live_ ? exr_decoding_update(context_, 0, &info, &decode_)
                                    : exr_decoding_initialize(context_, 0, &info, &decode_);
        if (result != EXR_ERR_SUCCESS) damaged(result);
        live_ = true;
        if (decode_.read_fn == nullptr) result = exr_decoding_choose_default_routines(context_, 0, &decode_);
        if (result == EXR_ERR_SUCCESS) result = exr_decoding_run(context_, 0, &decode_);
        if (result != EXR_ERR_SUCCESS) damaged(result);
    }

    [[noreturn]] void damaged(exr_result_t result = EXR_ERR_CORRUPT_CHUNK) const {
        ::vesk::cli::damaged(path_, "pixel data", result, detail_);
    }

private:
    exr_const_context_t context_;
    const std::string& path_;
    const std::string& detail_;
    const uint64_t fileSize_;
    exr_decode_pipeline_t decode_ = EXR_DECODE_PIPELINE_INITIALIZER;
    bool live_ = false;
};

}  // namespace

void checkExrChunks(const std::string& path, const ExrWindow& expected, uint64_t fileSize) {
    std::string detail;
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.error_handler_fn = &record;
    init.user_data = &detail;
    ReadContext read;
    exr_result_t opened = exr_start_read(&read.context, path.c_str(), &init);
    if (opened != EXR_ERR_SUCCESS) damaged(path, "header", opened, detail);
    exr_storage_t storage{};
    exr_attr_box2i_t window{};
    if ((opened = exr_get_storage(read.context, 0, &storage)) != EXR_ERR_SUCCESS ||
        (opened = exr_get_data_window(read.context, 0, &window)) != EXR_ERR_SUCCESS)
        damaged(path, "header", opened, detail);
    // The two libraries read some damaged headers differently; the limits
    // were checked on the C++ library's reading, and the core allocates for
    // its own.
    if (window.min.x != expected.minX || window.min.y != expected.minY || window.max.x != expected.maxX ||
        window.max.y != expected.maxY)
        damaged(path, "header", EXR_ERR_FILE_BAD_HEADER, "its data window reads two ways");
    ChunkReader chunks(read.context, path, detail, fileSize);
    exr_chunk_info_t info{};
    if (storage == EXR_STORAGE_SCANLINE) {
        int32_t lines = 0;
        if (exr_get_scanlines_per_chunk(read.context, 0, &lines) != EXR_ERR_SUCCESS || lines < 1) chunks.damaged();
        for (int64_t y = window.min.y; y <= window.max.y; y += lines) {
            const exr_result_t result = exr_read_scanline_chunk_info(read.context, 0, int(y), &info);
            if (result != EXR_ERR_SUCCESS) chunks.damaged(result);
            chunks.read(info);
        }
    } else if (storage == EXR_STORAGE_TILED) {
        // The first level, the one the picture is read from.
        int32_t tileWidth = 0, tileHeight = 0, width = 0, height = 0;
        if (exr_get_tile_sizes(read.context, 0, 0, 0, &tileWidth, &tileHeight) != EXR_ERR_SUCCESS ||
            exr_get_level_sizes(read.context, 0, 0, 0, &width, &height) != EXR_ERR_SUCCESS || tileWidth < 1 ||
            tileHeight < 1)
            chunks.damaged();
        const int32_t across = int32_t((int64_t{width} + tileWidth - 1) / tileWidth);
        const int32_t down = int32_t((int64_t{height} + tileHeight - 1) / tileHeight);
        for (int32_t ty = 0; ty < down; ++ty)
            for (int32_t tx = 0; tx < across; ++tx) {
                const exr_result_t result = exr_read_tile_chunk_info(read.context, 0, tx, ty, 0, 0, &info);
                if (result != EXR_ERR_SUCCESS) chunks.damaged(result);
                chunks.read(info);
            }
    }
}

}  // namespace vesk::cli
