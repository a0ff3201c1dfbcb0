// Every failure is one line on stderr with a non-zero exit status, and never
// leaves a partial output (nor a temporary file) behind.
#include <gtest/gtest.h>

#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfTiledOutputFile.h>
#include <OpenEXR/openexr.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace vesk::clitest {
namespace {

// A one-pixel OpenEXR file's bytes, written through scratch, and where the
// value of the attribute `key` ("<name>\0<type>\0") begins: at its size.
std::string onePixelExr(const std::string& scratch, const std::string& key, std::size_t& at) {
    Exr exr;
    exr.width = 1;
    exr.height = 1;
    exr.rgba = {0.5f, 0.5f, 0.5f, 1.0f};
    writeExr(scratch, exr, true);
    std::string bytes = readText(scratch);
    at = bytes.find(key);
    if (at == std::string::npos) throw std::runtime_error("attribute not found in the written file");
    at += key.size();
    return bytes;
}

// An OpenEXR file's bytes with its data window rewritten to `box` (left,
// top, right, bottom, all inclusive).
std::string withWindow(std::string bytes, const int32_t (&box)[4]) {
    const std::string key("dataWindow\0box2i\0", 17);
    const std::size_t at = bytes.find(key);
    if (at == std::string::npos) throw std::runtime_error("no data window in the written file");
    bytes.replace(at + key.size() + 4, sizeof box, reinterpret_cast<const char*>(box), sizeof box);
    return bytes;
}

// A one-pixel OpenEXR file whose data window is rewritten to `box`.
std::string exrWithWindow(const std::string& scratch, const int32_t (&box)[4]) {
    std::size_t at = 0;
    return withWindow(onePixelExr(scratch, std::string("dataWindow\0box2i\0", 17), at), box);
}

// A width x height OpenEXR file of half R, G, B, A in one level of tiles of
// tileWidth x tileHeight, stored uncompressed (so that a tile's chunk is
// exactly its pixels), written through scratch; its bytes.
std::string tiledExr(const std::string& scratch, int32_t width, int32_t height, int32_t tileWidth,
                     int32_t tileHeight) {
    Imf::Header header(width, height);
    header.compression() = Imf::NO_COMPRESSION;
    header.setTileDescription(Imf::TileDescription(unsigned(tileWidth), unsigned(tileHeight), Imf::ONE_LEVEL));
    const char* names[4] = {"R", "G", "B", "A"};
    for (const char* name : names) header.channels().insert(name, Imf::Channel(Imf::HALF));
    std::vector<Imath::half> pixels(std::size_t(width) * std::size_t(height) * 4, Imath::half(0.5f));
    Imf::FrameBuffer frame;
    for (int c = 0; c < 4; ++c)
        frame.insert(names[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(pixels.data() + c), 8,
                                          8 * std::size_t(width)));
    {
        Imf::TiledOutputFile out(scratch.c_str(), header);
        out.setFrameBuffer(frame);
        out.writeTiles(0, out.numXTiles() - 1, 0, out.numYTiles() - 1);
    }
    return readText(scratch);
}

// Where tile (tileX, tileY)'s chunk in the file at `path` keeps its stored
// size (a little-endian 32-bit count just before its bytes), and the size
// of the tile's pixels, as the library's core reads them.
struct TileChunk {
    std::size_t sizeAt = 0;
    uint64_t stored = 0;
    uint64_t unpacked = 0;
};
TileChunk tileChunk(const std::string& path, int tileX, int tileY) {
    exr_context_t context = nullptr;
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    if (exr_start_read(&context, path.c_str(), &init) != EXR_ERR_SUCCESS)
        throw std::runtime_error("the core cannot open " + path);
    exr_chunk_info_t info{};
    const exr_result_t result = exr_read_tile_chunk_info(context, 0, tileX, tileY, 0, 0, &info);
    exr_finish(&context);
    if (result != EXR_ERR_SUCCESS) throw std::runtime_error("the core finds no such tile in " + path);
    return {std::size_t(info.data_offset) - 4, info.packed_size, info.unpacked_size};
}

// The same with a window of a size its bytes cannot hold.
std::string exrClaiming(const std::string& scratch, int32_t width, int32_t height) {
    std::string bytes = exrWithWindow(scratch, {0, 0, width - 1, height - 1});
    // Room for a line offset table of that height, so that the library's own
    // reading of the table succeeds and the claim reaches the renderer.
    bytes.append(std::size_t(height) * 8, '\0');
    return bytes;
}

// A one-pixel OpenEXR file whose compression attribute is rewritten to claim
// a gigabyte of value, with `ahead` (whole attributes) inserted before it.
std::string exrWithHugeAttribute(const std::string& scratch, const std::string& ahead = "") {
    std::size_t at = 0;
    const std::string key("compression\0compression\0", 24);
    std::string bytes = onePixelExr(scratch, key, at);
    const unsigned char size[4] = {0x00, 0x00, 0x00, 0x40};
    bytes.replace(at, sizeof size, reinterpret_cast<const char*>(size), sizeof size);
    bytes.insert(at - key.size(), ahead);
    return bytes;
}

// A PNG that is only its signature, a header claiming width x height RGBA
// at 16 bits, and the first data chunk with nothing but a zlib header: the
// file ends where the pixels would begin.
std::string headerOnlyPng(uint32_t width, uint32_t height) {
    auto crc32 = [](const std::string& bytes) {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char c : bytes) {
            crc ^= c;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto chunk = [&](const std::string& kind, const std::string& data) {
        return be32(uint32_t(data.size())) + kind + data + be32(crc32(kind + data));
    };
    const std::string ihdr = be32(width) + be32(height) + std::string{16, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "\x78\x9c");
}

class Failures : public ::testing::Test {
protected:
    void SetUp() override {
        writePng(dir.file("in.png"), opaquePng(37, 40, 30));
        writeText(dir.file("notes.txt"), "not a picture\n");
        const std::string good = readText(dir.file("in.png"));
        writeText(dir.file("cut.png"), good.substr(0, good.size() / 2));
        writeText(dir.file("out.png"), "previous output");
        before = dir.entries();
    }
    // The run failed cleanly: the status, one line naming what was wrong, the
    // earlier output untouched and no new file.
    void expectFailure(const RunResult& r, int status, const std::vector<std::string>& mentions) {
        EXPECT_EQ(r.status, status) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const std::string& m : mentions)
            EXPECT_NE(r.err.find(m), std::string::npos) << "'" << m << "' in: " << r.err;
        EXPECT_EQ(readText(dir.file("out.png")), "previous output");
        EXPECT_EQ(dir.entries(), before);
    }
    RunResult render(std::vector<std::string> extra, const std::string& input = "in.png",
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
        std::vector<std::string> args = {"render", dir.file(input), dir.file("out.png")};
        args.insert(args.end(), extra.begin(), extra.end());
        return runSolvane(args, env);
    }
    TempDir dir;
    std::vector<std::string> before;
};

struct BadOption {
    std::vector<std::string> args;
    std::vector<std::string> mentions;
};

// Out-of-range values name the option and its range; unknown names list the
// choices.
TEST_F(Failures, BadValuesNameTheOptionAndItsRange) {
    const std::vector<BadOption> cases = {
        {{"--radius", "500.5"}, {"--radius", "0 to 500"}},
        {{"--radius", "-1"}, {"--radius", "0 to 500"}},
        {{"--gain", "10001"}, {"--gain", "0 to 10000"}},
        {{"--threshold", "1000.1"}, {"--threshold", "0 to 1000"}},
        {{"--softness", "nan"}, {"--softness", "0 to 100"}},
        {{"--jitter", "abc"}, {"--jitter", "0 to 100"}},
        {{"--mix", "101"}, {"--mix", "0 to 100"}},
        {{"--mix=-0.5"}, {"--mix", "0 to 100"}},
        {{"--samples", "0"}, {"--samples", "1 to 1000"}},
        {{"--samples", "1001"}, {"--samples", "1 to 1000"}},
        {{"--samples", "2.5"}, {"--samples", "whole number"}},
        {{"--rotation", "40000"}, {"--rotation", "-32768 to 32767"}},
        {{"--shape", "hexagon"}, {"--shape", "circle", "star8", "layer"}},
        {{"--quality", "superb"}, {"--quality", "draft", "ultra"}},
        {{"--processing", "gpu"}, {"--processing", "auto", "cpu"}},
        {{"--shape-channel", "red"}, {"--shape-channel", "luminance", "alpha"}},
        {{"--depth", "12"}, {"--depth", "8", "16", "32"}},
        {{"--path", "fast"}, {"--path", "smart", "classic"}},
        {{"--threads", "0"}, {"--threads", "1 to 1024"}},
        {{"--threads", "1025"}, {"--threads", "1 to 1024"}},
        {{"--threads", "two"}, {"--threads"}},
        {{"--quality", "high", "--samples", "50"}, {"--samples", "custom"}},
        {{"--frobnicate"}, {"--frobnicate"}},
        {{"--radius"}, {"--radius", "value"}},
        {{"--shape", "layer"}, {"--shape-layer"}},
        {{"--repeat-edges", "--no-repeat-edges"}, {"--repeat-edges", "--no-repeat-edges"}},
    };
    for (const BadOption& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        expectFailure(render(c.args), 2, c.mentions);
    }
}

TEST_F(Failures, UnreadableFilesAreReported) {
    expectFailure(render({}, "missing.png"), 1, {"missing.png", "cannot read"});
    expectFailure(render({}, "notes.txt"), 1, {"notes.txt", "not a PNG or OpenEXR"});
    expectFailure(render({}, "cut.png"), 1, {"cut.png", "cannot read"});
    // 16000 x 16000 at 16 bits would be 2 GB of rows before libpng finds no
    // data: refused from the file's size, before anything of that size exists.
    writeText(dir.file("claims.png"), headerOnlyPng(16000, 16000));
    before = dir.entries();
    expectFailure(render({}, "claims.png"), 1, {"claims.png", "ends before", "16000 x 16000"});
    // The same for an OpenEXR file whose data window was made to claim
    // 16000 x 16000 pixels: 2 GB of samples that the file cannot hold.
    writeText(dir.file("claims.exr"), exrClaiming(dir.file("small.exr"), 16000, 16000));
    before = dir.entries();
    expectFailure(render({}, "claims.exr"), 1, {"claims.exr", "ends before", "16000 x 16000"});
    // A window of nearly 2^32 pixels a side, whose pixel count passes 64 bits.
    writeText(dir.file("wide.exr"),
              exrWithWindow(dir.file("small.exr"), {-2000000000, -2000000000, 2000000000, 2000000000}));
    before = dir.entries();
    expectFailure(render({}, "wide.exr"), 1, {"wide.exr", "unsupported size 4000000001 x 4000000001"});
    // A window widened to 4100 pixels over the few bytes of the file's one
    // chunk, said to be stored uncompressed: the C++ library would fill the
    // line from whatever its buffer held before.
    std::string shortChunk = exrWithWindow(dir.file("small.exr"), {0, 0, 4099, 0});
    const std::string compression("compression\0compression\0\x01\0\0\0", 28);
    shortChunk[shortChunk.find(compression) + compression.size()] = '\0';
    writeText(dir.file("short-chunk.exr"), shortChunk);
    before = dir.entries();
    expectFailure(render({}, "short-chunk.exr"), 1,
                  {"short-chunk.exr", "its pixel data is damaged (an uncompressed chunk of", "for lines of 32800"});
    // A header attribute claiming a gigabyte in a file of a few hundred bytes
    // is refused before the library allocates it.
    writeText(dir.file("attribute.exr"), exrWithHugeAttribute(dir.file("small.exr")));
    before = dir.entries();
    expectFailure(render({}, "attribute.exr"), 1,
                  {"attribute.exr", "\"compression\" attribute claims 1073741824 bytes, more than the file holds"});
    // The same claim behind an empty attribute whose type has 40 characters,
    // which the library reads although the file does not say it has long
    // names; and behind one whose type is longer than any name can be.
    const std::string longType = std::string("note\0", 5) + std::string(40, 't') + std::string("\0\0\0\0\0", 5);
    writeText(dir.file("long-type.exr"), exrWithHugeAttribute(dir.file("small.exr"), longType));
    before = dir.entries();
    expectFailure(render({}, "long-type.exr"), 1, {"long-type.exr", "\"compression\" attribute claims 1073741824"});
    const std::string endlessType = std::string("note\0", 5) + std::string(256, 't') + std::string("\0\0\0\0\0", 5);
    writeText(dir.file("endless-type.exr"), exrWithHugeAttribute(dir.file("small.exr"), endlessType));
    before = dir.entries();
    expectFailure(render({}, "endless-type.exr"), 1, {"endless-type.exr", "a name longer than 255 characters"});
    // A preview whose pixel count times four bytes passes 64 bits.
    const std::string preview = std::string("thumb\0preview\0\x08\0\0\0", 18) + std::string(8, '\xff');
    writeText(dir.file("preview.exr"), exrWithHugeAttribute(dir.file("small.exr"), preview));
    before = dir.entries();
    expectFailure(render({}, "preview.exr"), 1, {"preview.exr", "\"thumb\" attribute claims a 4294967295 x 4294967295 preview"});
    expectFailure(render({"--shape", "layer", "--shape-layer", dir.file("nothing.png")}), 1, {"nothing.png"});
    expectFailure(render({"--shape", "layer", "--shape-layer", dir.file("notes.txt")}), 1, {"notes.txt"});
}

// A tiled file whose size is not a whole number of tiles ends in short tiles
// at the right and at the bottom, which are checked as every other tile is:
// a short tile's chunk that holds less than its pixels is found damaged (the
// library would fill the rest from whatever its buffer held), and a header
// claiming one column or row of tiles more than the file has room to list
// is refused, the short tiles counted.
TEST_F(Failures, ShortTilesAtTheRightAndBottomAreChecked) {
    // 5 x 3 pixels in tiles of 4 x 2: tile (1, 0) is 1 x 2 pixels, tile (0, 1) 4 x 1.
    const std::string small = tiledExr(dir.file("scratch.exr"), 5, 3, 4, 2);
    const auto room = int32_t(small.size() / 8);  // pixel chunks the file could list
    struct Edge {
        const char* name;
        int tileX, tileY;
        uint64_t pixels;
        int32_t claim[4];  // a window of room + 1 tiles, the last of them short
    };
    const Edge edges[] = {{"right", 1, 0, 2, {0, 0, 4 * room, 1}}, {"bottom", 0, 1, 4, {0, 0, 3, 2 * room}}};
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        const TileChunk tile = tileChunk(dir.file("scratch.exr"), e.tileX, e.tileY);
        ASSERT_EQ(tile.unpacked, e.pixels * 8) << "a short tile of half R, G, B, A";
        ASSERT_EQ(tile.stored, tile.unpacked) << "stored as it is";
        std::string damaged = small;
        const auto shorter = uint32_t(tile.stored - 2);
        std::memcpy(&damaged[tile.sizeAt], &shorter, 4);  // little-endian, as the file
        writeText(dir.file("short-tile.exr"), damaged);
        before = dir.entries();
        expectFailure(render({}, "short-tile.exr"), 1, {"short-tile.exr", "its pixel data is damaged"});

        writeText(dir.file("claims.exr"), withWindow(small, e.claim));
        before = dir.entries();
        expectFailure(render({}, "claims.exr"), 1,
                      {"claims.exr", "the file ends before the table of its " + std::to_string(room + 1) +
                                         " pixel chunks"});
    }
}

// A data window without a pixel, 0 x N or N x 0, in a file of scan lines or
// of tiles, is refused by its size, before anything is divided by a side.
TEST_F(Failures, EmptyDataWindowsAreRefusedByTheirSize) {
    Exr lines;
    lines.width = 3;
    lines.height = 3;
    lines.rgba.assign(36, 0.5f);
    writeExr(dir.file("scratch.exr"), lines, true);
    const std::string files[] = {readText(dir.file("scratch.exr")), tiledExr(dir.file("scratch.exr"), 5, 3, 4, 2)};
    struct Window {
        int32_t box[4];
        const char* size;
    };
    const Window windows[] = {{{0, 0, -1, 2}, "unsupported size 0 x 3"}, {{0, 0, 2, -1}, "unsupported size 3 x 0"}};
    for (std::size_t f = 0; f < std::size(files); ++f)
        for (const Window& w : windows) {
            SCOPED_TRACE(std::string(f == 0 ? "scan lines, " : "tiles, ") + w.size);
            writeText(dir.file("empty.exr"), withWindow(files[f], w.box));
            before = dir.entries();
            expectFailure(render({}, "empty.exr"), 1, {"empty.exr", w.size});
        }
}

TEST_F(Failures, UnwritableOutputsAreReported) {
    RunResult r = runSolvane({"render", dir.file("in.png"), dir.file("out.tiff")});
    expectFailure(r, 2, {"out.tiff", ".png or .exr"});
    r = runSolvane({"render", dir.file("in.png"), dir.file("no/such/folder/out.png")});
    expectFailure(r, 1, {"cannot write", "no/such/folder/out.png"});
    r = runSolvane({"render", dir.file("in.png"), dir.file("in.png/out.exr")});
    expectFailure(r, 1, {"cannot write"});
}

TEST_F(Failures, ClassicPathRefusesFloat) {
    expectFailure(render({"--path", "classic", "--depth", "32"}), 2, {"--path classic", "8 or 16"});
}

// The host's abort callback saying stop makes the effect return its cancel
// code: nothing is written, whenever during the frame it happens.
TEST_F(Failures, AbortLeavesNoOutput) {
    for (const char* polls : {"0", "1", "7", "40"}) {
        SCOPED_TRACE(polls);
        const RunResult r =
            render({"--band-rows", "2", "--radius", "6"}, "in.png", {{"SOLVANE_ABORT_AFTER_POLLS", polls}});
        expectFailure(r, 130, {"cancelled"});
    }
}

TEST(Commands, UnknownCommandAndHelp) {
    RunResult r = runSolvane({"paint"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown command 'paint'"), std::string::npos);
    r = runSolvane({});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage"), std::string::npos);
    for (const char* command : {"render", "demo", "guide", "pattern", "info"}) {
        SCOPED_TRACE(command);
        r = runSolvane({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("usage: solvane ") + command, 0), 0u) << r.out;
    }
    r = runSolvane({"render", "--help"});
    for (const char* option :
         {"--radius", "--gain", "--threshold", "--softness", "--quality", "--samples", "--processing", "--repeat-edges",
          "--no-repeat-edges", "--shape", "--shape-layer", "--shape-channel", "--jitter", "--rotation", "--mix",
          "--depth", "--path", "--crop", "--quiet"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace vesk::clitest
