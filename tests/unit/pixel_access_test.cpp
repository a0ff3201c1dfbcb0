// Host pixel reads and writes at every depth, and the source buffer's allocation and fill
#include "core/pixel_view.h"
#include "core/source_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vesk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One pixel of any depth, stored A, R, G, B, in a buffer with a padded row.
struct OnePixel {
    // Larger than the widest pixel of 16 bytes and filled with 0xEE, so a write past the pixel
    // shows up. The view points into this vector, so a copied OnePixel would still view the first
    // one's bytes.
    std::vector<unsigned char> bytes = std::vector<unsigned char>(64, 0xEE);
    PixelView view;

    // The origin is left at its default, and the tests read layer pixel (0, 0), so they rely on
    // that default being (0, 0).
    explicit OnePixel(int32_t depth) {
        view.pixels = bytes.data();
        view.width = 1;
        view.height = 1;
        view.rowBytes = 48;
        view.depth = depth;
    }
    template <typename T>
    void set(T a, T r, T g, T b) {
        // T has to match the view's depth, as nothing here checks it: uint8_t writes 4 bytes,
        // uint16_t 8 and float 16.
        const T channels[4] = {a, r, g, b};
        std::memcpy(bytes.data(), channels, sizeof(channels));
    }
    template <typename T>
    std::vector<double> get() const {
        T channels[4];
        std::memcpy(channels, bytes.data(), sizeof(channels));
        return {double(channels[0]), double(channels[1]), double(channels[2]), double(channels[3])};
    }
};

// Rgba keeps alpha last while host pixels store it first; reordering here lets the tables compare
// channel by channel.
std::vector<double> argb(Rgba v) { return {v.a, v.r, v.g, v.b}; }

struct ReadCase {
    std::string name;
    int32_t depth;
    double stored[4];    // A, R, G, B as stored
    double expected[4];  // A, R, G, B as read
};

TEST(PixelAccessTest, ReadConvertsEachDepth) {
    // At 16 bits full range is 32768, not 65535, so 16384 reads as 0.5 and colours can exceed 1.
    // Alpha is held to 0 to 1 at every depth, and an alpha of 0 clears the colour as well.
    const ReadCase cases[] = {
        {"8-bit opaque", kDepth8, {255, 255, 51, 0}, {1.0, 1.0, 51.0 / 255.0, 0.0}},
        {"8-bit transparent drops its colour", kDepth8, {0, 200, 100, 50}, {0, 0, 0, 0}},
        {"8-bit colour above alpha is kept", kDepth8, {10, 255, 20, 0}, {10.0 / 255.0, 1.0, 20.0 / 255.0, 0.0}},
        {"16-bit full alpha", kDepth16, {32768, 16384, 0, 32768}, {1.0, 0.5, 0.0, 1.0}},
        {"16-bit colour above full range",
         kDepth16,
         {32768, 65535, 32769, 1},
         {1.0, 65535.0 / 32768.0, 32769.0 / 32768.0, 1.0 / 32768.0}},
        {"16-bit alpha above full range is clamped",
         kDepth16,
         {40000, 100, 100, 100},
         {1.0, 100.0 / 32768.0, 100.0 / 32768.0, 100.0 / 32768.0}},
        {"16-bit transparent", kDepth16, {0, 65535, 65535, 65535}, {0, 0, 0, 0}},
        {"float alpha above 1 is clamped", kDepthFloat, {1.5, 0.25, 2.0, -0.5}, {1.0, 0.25, 2.0, -0.5}},
        {"float non-finite colour reads 0", kDepthFloat, {0.5, kNaN, kInf, -kInf}, {0.5, 0, 0, 0}},
        {"float huge colour is held to a million", kDepthFloat, {1.0, 3.0e6, -3.0e6, 7.0}, {1.0, 1.0e6, -1.0e6, 7.0}},
        {"float negative alpha is transparent", kDepthFloat, {-0.25, 1.0, 1.0, 1.0}, {0, 0, 0, 0}},
        {"float NaN alpha is transparent", kDepthFloat, {kNaN, 1.0, 1.0, 1.0}, {0, 0, 0, 0}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnePixel px(c.depth);
        if (c.depth == kDepth8) {
            px.set<uint8_t>(uint8_t(c.stored[0]), uint8_t(c.stored[1]), uint8_t(c.stored[2]), uint8_t(c.stored[3]));
        } else if (c.depth == kDepth16) {
            px.set<uint16_t>(uint16_t(c.stored[0]), uint16_t(c.stored[1]), uint16_t(c.stored[2]),
                             uint16_t(c.stored[3]));
        } else {
            px.set<float>(float(c.stored[0]), float(c.stored[1]), float(c.stored[2]), float(c.stored[3]));
        }
        const std::vector<double> got = argb(readPixel(px.view, 0, 0));
        for (int k = 0; k < 4; ++k) {
            // The expected quotients are doubles and the pixel holds floats, so the comparison
            // narrows both to float and allows a few units of rounding.
            EXPECT_FLOAT_EQ(got[static_cast<std::size_t>(k)], c.expected[k]) << "channel "
                                                                             << "ARGB"[k];
        }
    }
}

TEST(PixelAccessTest, SixteenBitMaximumReadsJustBelowTwo) {
    OnePixel px(kDepth16);
    px.set<uint16_t>(32768, 65535, 0, 0);
    // 65535 / 32768 is 1.99996948, so a 16-bit colour cannot reach 2.
    EXPECT_NEAR(readPixel(px.view, 0, 0).r, 1.999969, 1e-6);
}

TEST(PixelAccessTest, ReadHonoursOriginRowBytesAndBounds) {
    // 3 x 2 pixels at layer (10, 20), rows padded to 20 bytes; each pixel's
    // alpha is 255 and its red byte encodes its position.
    std::vector<unsigned char> bytes(40, 0);
    PixelView view{bytes.data(), 3, 2, 20, 10, 20, kDepth8};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            bytes[static_cast<std::size_t>(y * 20 + x * 4)] = 255;
            // Three pixels fill 12 of the 20 bytes in a row. Layer (12, 21) is x = 2, y = 1 and
            // holds 10 + 2 + 1 = 13, so a mistake in origin or row length gives another number.
            bytes[static_cast<std::size_t>(y * 20 + x * 4 + 1)] = static_cast<unsigned char>(10 * y + x + 1);
        }
    }
    EXPECT_FLOAT_EQ(readPixel(view, 10, 20).r, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(readPixel(view, 12, 21).r, 13.0f / 255.0f);

    // One step beyond each edge, then points far away. The last x is the smallest 32-bit integer,
    // from which subtracting the origin would overflow, so the bounds test has to cope with it.
    const int32_t outside[][2] = {{9, 20}, {13, 20}, {10, 19}, {10, 22}, {0, 0}, {-2147483647 - 1, 20}};
    for (const auto& xy : outside) {
        SCOPED_TRACE(std::to_string(xy[0]) + "," + std::to_string(xy[1]));
        const Rgba v = readPixel(view, xy[0], xy[1]);
        EXPECT_EQ(argb(v), (std::vector<double>{0, 0, 0, 0}));
    }
    // The position is inside the view, so the null pixel pointer alone must make the read
    // transparent.
    PixelView empty = view;
    empty.pixels = nullptr;
    EXPECT_EQ(argb(readPixel(empty, 10, 20)), (std::vector<double>{0, 0, 0, 0}));
}

TEST(PixelAccessTest, RowReadsGiveWhatPixelReadsGiveAtEveryDepth) {
    // 11 x 2 pixels at layer (10, 20) of arbitrary bytes (some alphas zero,
    // some floats not finite); runs start left of, inside and right of the
    // view, on rows above, inside and below it, and are short and long enough
    // for the wider reads of 8-bit rows and their remainders.
    for (const int32_t depth : {kDepth8, kDepth16, kDepthFloat}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const int32_t rowBytes = 11 * 16 + 4;
        std::vector<unsigned char> bytes(2 * rowBytes);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            bytes[k] = static_cast<unsigned char>((k * 151 + 7) % 256 < 40 ? 0 : (k * 151 + 7) % 256);
        }
        const PixelView view{bytes.data(), 11, 2, rowBytes, 10, 20, depth};
        for (int32_t y = 19; y <= 22; ++y) {
            for (int32_t x = 6; x <= 22; ++x) {
                for (int32_t count = 0; count <= 17; ++count) {
                    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y) + " x" + std::to_string(count));
                    std::vector<Rgba> row(static_cast<std::size_t>(count) + 1, Rgba{7, 7, 7, 7});
                    readPixels(view, x, y, count, row.data());
                    for (int32_t i = 0; i < count; ++i) {
                        EXPECT_EQ(argb(row[static_cast<std::size_t>(i)]), argb(readPixel(view, x + i, y))) << i;
                    }
                    EXPECT_EQ(argb(row.back()), (std::vector<double>{7, 7, 7, 7}));  // nothing past the run

                    // The same values, each channel in its own run.
                    std::vector<float> runs[4];
                    for (auto& run : runs) run.assign(static_cast<std::size_t>(count) + 1, 7.0f);
                    float* const channels[4] = {runs[0].data(), runs[1].data(), runs[2].data(), runs[3].data()};
                    readPixelChannels(view, x, y, count, channels);
                    for (int32_t i = 0; i < count; ++i) {
                        const auto at = static_cast<std::size_t>(i);
                        const Rgba v{runs[0][at], runs[1][at], runs[2][at], runs[3][at]};
                        EXPECT_EQ(argb(v), argb(readPixel(view, x + i, y))) << "channels, " << i;
                    }
                    for (const auto& run : runs) EXPECT_EQ(run.back(), 7.0f) << "nothing past the channel run";
                }
            }
        }
    }
}

// Every byte value in every channel under every alpha, the low ones
// included. An 8-bit pixel reads as its bytes over 255, each the nearest
// float to the quotient, with colour 0 under alpha 0; row reads and channel
// reads, both those that go four pixels at a time and the pixels left over,
// give the same.
TEST(PixelAccessTest, EightBitConversionOfEveryByteUnderEveryAlpha) {
    constexpr int32_t kSide = 256;
    // Row a holds alpha a; column c colour bytes c, c + 85 and c + 170 (mod 256).
    std::vector<unsigned char> bytes(std::size_t(kSide) * kSide * 4);
    for (int32_t a = 0; a < kSide; ++a) {
        for (int32_t c = 0; c < kSide; ++c) {
            unsigned char* p = &bytes[(std::size_t(a) * kSide + std::size_t(c)) * 4];
            p[0] = static_cast<unsigned char>(a);
            p[1] = static_cast<unsigned char>(c);
            p[2] = static_cast<unsigned char>((c + 85) % 256);
            p[3] = static_cast<unsigned char>((c + 170) % 256);
        }
    }
    const PixelView view{bytes.data(), kSide, kSide, kSide * 4, 0, 0, kDepth8};
    auto value = [](int32_t byte) { return static_cast<float>(byte / 255.0); };
    int wrong = 0;
    std::string firstWrong;
    auto check = [&](const char* how, int32_t a, int32_t c, Rgba got) {
        const float colour = a == 0 ? 0.0f : 1.0f;
        const std::vector<double> expected = {value(a), colour * value(c), colour * value((c + 85) % 256),
                                              colour * value((c + 170) % 256)};
        if (argb(got) == expected) return;
        if (wrong++ == 0) {
            firstWrong = std::string(how) + ": alpha " + std::to_string(a) + ", colour byte " + std::to_string(c);
        }
    };
    std::vector<Rgba> row(kSide);
    std::vector<float> wide[4];
    std::vector<float> short3[4];
    for (auto& run : wide) run.resize(kSide);
    for (auto& run : short3) run.resize(kSide);
    for (int32_t a = 0; a < kSide; ++a) {
        readPixels(view, 0, a, kSide, row.data());
        float* const whole[4] = {wide[0].data(), wide[1].data(), wide[2].data(), wide[3].data()};
        readPixelChannels(view, 0, a, kSide, whole);
        // Runs of three pixels, too short for four at a time.
        for (int32_t x = 0; x < kSide; x += 3) {
            const auto at = static_cast<std::size_t>(x);
            float* const part[4] = {short3[0].data() + at, short3[1].data() + at, short3[2].data() + at,
                                    short3[3].data() + at};
            readPixelChannels(view, x, a, std::min(3, kSide - x), part);
        }
        for (int32_t c = 0; c < kSide; ++c) {
            const auto at = static_cast<std::size_t>(c);
            check("pixel", a, c, readPixel(view, c, a));
            check("row", a, c, row[at]);
            check("channels", a, c, Rgba{wide[0][at], wide[1][at], wide[2][at], wide[3][at]});
            check("channels, three at a time", a, c, Rgba{short3[0][at], short3[1][at], short3[2][at], short3[3][at]});
        }
    }
    EXPECT_EQ(wrong, 0) << "the first: " << firstWrong;
}

struct WriteCase {
    std::string name;
    int32_t depth;
    Rgba value;
    double expected[4];  // A, R, G, B as stored
};

TEST(PixelAccessTest, WriteQuantisesEachDepth) {
    // Values are given as R, G, B, A and expected as A, R, G, B. At 8 bits 0.5 * 255 = 127.5
    // becomes 128, while 0.49 stays 0. Infinity becomes 0 and not the maximum, whereas finite
    // values are clamped.
    const WriteCase cases[] = {
        {"8-bit rounds half up and clamps", kDepth8, {2.0f, -1.0f, 0.5f, 0.5f}, {128, 255, 0, 128}},
        {"8-bit just below a half step", kDepth8, {0.0f, 1.0f / 255.0f, 0.49f / 255.0f, 1.0f}, {255, 0, 1, 0}},
        {"8-bit non-finite becomes 0", kDepth8, {kNaN, kInf, 1.0f, kNaN}, {0, 0, 0, 255}},
        {"16-bit one is 32768", kDepth16, {1.0f, 1.0f, 1.0f, 1.0f}, {32768, 32768, 32768, 32768}},
        {"16-bit over-bright colour is capped", kDepth16, {1.9f, 0.25f, -2.0f, 0.5f}, {16384, 32768, 8192, 0}},
        {"float keeps colour above 1, clamps alpha", kDepthFloat, {4.0f, 0.5f, -0.25f, 3.0f}, {1.0, 4.0, 0.5, -0.25}},
        {"float sanitises colour", kDepthFloat, {kNaN, 5.0e6f, -kInf, 0.5f}, {0.5, 0.0, 1.0e6, 0.0}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnePixel px(c.depth);
        writePixel(px.view, 0, 0, c.value);
        std::vector<double> got;
        if (c.depth == kDepth8) {
            got = px.get<uint8_t>();
        } else if (c.depth == kDepth16) {
            got = px.get<uint16_t>();
        } else {
            got = px.get<float>();
        }
        EXPECT_EQ(got, std::vector<double>(std::begin(c.expected), std::end(c.expected)));
        // Nothing beyond the pixel is touched.
        const std::size_t size = c.depth == kDepth8 ? 4 : c.depth == kDepth16 ? 8 : 16;
        // Tests the first byte after the pixel, which would no longer be 0xEE after a write one
        // channel too wide.
        EXPECT_EQ(px.bytes[size], 0xEE);
    }
}

TEST(PixelAccessTest, WriteIgnoresOriginAndUsesRowBytes) {
    // Two rows of 12 words, 24 bytes each. The two pixels of a row take 8 words, and the other 4
    // are padding.
    std::vector<uint16_t> words(2 * 12, 7);
    PixelView view{words.data(), 2, 2, 24, 100, 200, kDepth16};
    // The position counts from the buffer's first pixel, unlike in readPixel, which takes layer
    // coordinates; the origin (100, 200) must not shift it.
    writePixel(view, 1, 1, Rgba{0.5f, 0.25f, 0.125f, 1.0f});
    // Row 1 starts at byte 24 = word 12; pixel 1 at word 16.
    EXPECT_EQ(words[16], 32768);
    EXPECT_EQ(words[17], 16384);
    EXPECT_EQ(words[18], 8192);
    EXPECT_EQ(words[19], 4096);
    // Word 12 is the pixel before the written one and word 20 the padding after it; both keep
    // their 7.
    EXPECT_EQ(words[12], 7);
    EXPECT_EQ(words[20], 7);
}

// A counting host allocator for the source buffer.
struct FakeHost {
    // When the outer vector grows, the inner ones are moved and keep their storage, so addresses
    // handed out earlier stay valid.
    std::vector<std::vector<unsigned char>> blocks;
    std::vector<std::size_t> requested;
    int released = 0;
    bool fail = false;

    // Static, so it can serve as a plain function pointer; the host itself comes back through
    // self.
    static HostBlock allocate(std::size_t bytes, void* self) {
        auto* host = static_cast<FakeHost*>(self);
        host->requested.push_back(bytes);
        // The request has been recorded by now, and the empty block tells the caller that there is
        // no memory.
        if (host->fail) {
            return {};
        }
        host->blocks.emplace_back(bytes);
        // The handle is the block's number counted from 1, so the first one is not null. release
        // subtracts the 1 again.
        return {host->blocks.back().data(), reinterpret_cast<void*>(host->blocks.size())};
    }
    static void release(HostBlock block, void* self) {
        auto* host = static_cast<FakeHost*>(self);
        // Data and handle must come back as the pair that was handed out.
        EXPECT_EQ(block.data, host->blocks[reinterpret_cast<std::size_t>(block.handle) - 1].data());
        ++host->released;
    }
    RenderContext context() {
        RenderContext ctx;
        ctx.allocate = &FakeHost::allocate;
        ctx.release = &FakeHost::release;
        // The context keeps a pointer to this host, so the host has to outlive the context and the
        // buffers allocated through it.
        ctx.allocatorContext = this;
        return ctx;
    }
};

TEST(SourceBufferTest, UsesTheHostAllocatorAndGivesTheBlockBackOnce) {
    FakeHost host;
    const RenderContext ctx = host.context();
    {
        SourceBuffer buffer;
        buffer.setRect(Rect{-2, 3, 5, 7});
        buffer.allocate(ctx);
        ASSERT_TRUE(buffer.filled());
        // The rectangle is 5 - (-2) = 7 wide and 7 - 3 = 4 high at 16 bytes a pixel, 448 bytes in
        // one request.
        ASSERT_EQ(host.requested, (std::vector<std::size_t>{7 * 4 * 16}));
        EXPECT_EQ(static_cast<void*>(buffer.pixels), host.blocks[0].data());
        buffer.release();
        EXPECT_EQ(host.released, 1);
        EXPECT_FALSE(buffer.filled());
    }
    EXPECT_EQ(host.released, 1);  // the destructor does not release twice
    {
        SourceBuffer buffer;
        buffer.setRect(Rect{0, 0, 2, 2});
        // No explicit release here, so the destructor has to give the block back, which brings the
        // count to 2.
        buffer.allocate(ctx);
    }
    EXPECT_EQ(host.released, 2);
}

TEST(SourceBufferTest, FailedHostAllocationThrowsBadAlloc) {
    FakeHost host;
    host.fail = true;
    SourceBuffer buffer;
    buffer.setRect(Rect{0, 0, 4, 4});
    // A refused host allocation is reported to the caller and not replaced by memory from
    // elsewhere. The buffer stays unfilled, and there is no block to release.
    EXPECT_THROW(buffer.allocate(host.context()), std::bad_alloc);
    EXPECT_FALSE(buffer.filled());
    EXPECT_EQ(host.released, 0);
}

TEST(SourceBufferTest, FillCopiesTheSourceAndLeavesTheRestTransparent) {
    // A 2 x 2 float source at layer (1, 1); the buffer spans (0, 0)..(4, 3).
    const float src[2][2][4] = {{{1.0f, 0.1f, 0.2f, 0.3f}, {0.5f, 0.4f, 0.0f, 0.5f}},
                                {{0.0f, 9.0f, 9.0f, 9.0f}, {1.0f, 2.0f, 3.0f, 4.0f}}};
    // The view takes a non-const pointer, but the test only reads through it. A row is two float
    // pixels of 16 bytes, hence 32.
    PixelView source{const_cast<float*>(&src[0][0][0]), 2, 2, 32, 1, 1, kDepthFloat};
    SourceBuffer buffer;  // process heap: no allocator in the context
    buffer.setRect(Rect{0, 0, 4, 3});
    buffer.allocate(RenderContext{});
    // One row is filled per call, counted from the top of the buffer, and pixels outside the
    // source must be written as transparent too.
    for (int32_t r = 0; r < buffer.height(); ++r) {
        fillSourceBuffer(buffer, source, r);
    }
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const Rgba got = buffer.pixels[y * 4 + x];
            std::vector<double> expected{0, 0, 0, 0};
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            if (inside) {
                const float* p = src[y - 1][x - 1];
                // The source pixel at layer (1, 2) has alpha 0 and colour 9, and must arrive as
                // all zeros. Colours above 1 with alpha 1 pass through unchanged.
                if (p[0] != 0.0f) {
                    expected = {p[0], p[1], p[2], p[3]};
                }
            }
            EXPECT_EQ(argb(got), expected);
        }
    }
}

}  // namespace
}  // namespace vesk
