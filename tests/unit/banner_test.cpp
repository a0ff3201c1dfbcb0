// Decoding of the banner picture: its layout, the three failure messages,
// one decode per process shared by every thread, and another try after a
// failure. Only one test here touches the process-wide picture.
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <barrier>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "about/banner.h"
#include "about/banner_codec.h"
#include "about/banner_source.h"
#include "about/decoded_once.h"
#include "host/exports.h"
#include "hostsim/host.h"
#include "resources/banner_png.h"

namespace vesk {
namespace {

// ---- PNG files made for the tests with libpng's own writer
std::vector<uint8_t> writePng(int width, int height, uint32_t format, const std::vector<uint8_t>& pixels) {
    // Zeroed first because libpng's simplified interface expects every field but the ones set
    // below to start at zero.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = format;
    png_alloc_size_t size = 0;
    // A first pass that only measures: this libpng macro takes the image and the size by name, not
    // by address, and stores the needed byte count in size. A row stride of 0 means tightly packed
    // rows.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("cannot size the test PNG");
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("cannot write the test PNG");
    // The write call stores the number of bytes it really produced in size, so the buffer is
    // trimmed to that.
    out.resize(size);
    return out;
}

// A pattern in which every byte of a pixel differs, so swapped channels show.
uint8_t channelValue(int x, int y, int c) { return uint8_t((x * 7 + y * 13 + c * 61) & 0xFF); }

// Three bytes per pixel, rows from the top without padding, which is the layout the writer's zero
// stride expects.
std::vector<uint8_t> rgbPattern(int width, int height) {
    std::vector<uint8_t> rgb(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) rgb[(std::size_t(y) * width + x) * 3 + c] = channelValue(x, y, c);
    return rgb;
}

// Any pixel of the picture can be recomputed with channelValue, so tests compare the decoded bytes
// without keeping a copy of the input.
std::vector<uint8_t> patternPng(int width, int height) {
    return writePng(width, height, PNG_FORMAT_RGB, rgbPattern(width, height));
}

std::span<const uint8_t> embeddedPng() { return {bannerPng, bannerPngSize}; }

// ---- a banner source the tests control
struct TestSource {
    // The span handed out by read() points into this vector, so it must not be replaced while a
    // decode is using it.
    static inline std::vector<uint8_t> bytes;
    static inline bool missing = false;
    static inline std::atomic<int> reads{0};
    // Counted before the missing check, so an attempt that finds no banner adds to the total too.
    static BannerPng read() {
        ++reads;
        if (missing) return std::nullopt;
        return std::span<const uint8_t>(bytes);
    }
    // Also clears the missing flag; otherwise a picture set after a missing-banner case would
    // never be seen.
    static void use(std::vector<uint8_t> png) {
        bytes = std::move(png);
        missing = false;
    }
};

class BannerSource : public ::testing::Test {
protected:
    // The bytes are not reset here, so a test must call use() or set missing before its first
    // decode.
    void SetUp() override {
        TestSource::reads = 0;
        TestSource::missing = false;
        setBannerPngSource(&TestSource::read);
    }
    // Removes the test source, so that a later test in this process does not read leftover test
    // bytes.
    void TearDown() override { setBannerPngSource(nullptr); }
};

// Returns the message of a runtime_error, or a marker text that matches no expected message when
// nothing is thrown. Other exception types pass through and fail the test.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(BannerDecode, ModulesBannerIs960By240OpaqueBgra) {
    const BannerPixels pixels = decodeBanner();
    // 960 * 240 pixels of 4 bytes. Alpha is the last byte of each pixel, hence the loop from 3 in
    // steps of 4.
    ASSERT_EQ(pixels.size(), 921600u);
    for (std::size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 255) << "pixel " << i / 4;

    // libpng's simplified reader, a separate path through the library, must
    // give the same bytes.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bannerPng, bannerPngSize));
    EXPECT_EQ(image.width, 960u);
    EXPECT_EQ(image.height, 240u);
    // Must stand between the begin and finish calls: begin fills in the file's own format, and
    // this replaces it with the wanted one. The buffer size below depends on it too.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> reference(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, reference.data(), 0, nullptr));
    EXPECT_TRUE(reference == pixels);
}

TEST_F(BannerSource, RgbBecomesBgraWithOpaqueAlphaRowAfterRow) {
    TestSource::use(patternPng(960, 240));
    const BannerPixels pixels = decodeBanner();
    ASSERT_EQ(pixels.size(), 960u * 240u * 4u);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 960; ++x) {
            // Rows are expected from the top with no padding, so pixel (x, y) starts at (y * 960 +
            // x) * 4.
            const uint8_t* p = &pixels[(std::size_t(y) * 960 + x) * 4];
            ASSERT_EQ(p[0], channelValue(x, y, 2)) << x << "," << y;  // blue
            ASSERT_EQ(p[1], channelValue(x, y, 1)) << x << "," << y;  // green
            ASSERT_EQ(p[2], channelValue(x, y, 0)) << x << "," << y;  // red
            ASSERT_EQ(p[3], 255) << x << "," << y;
        }
}

TEST_F(BannerSource, AlphaAndGreyPicturesConvertToo) {
    std::vector<uint8_t> rgba(960u * 240u * 4u), grey(960u * 240u);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        // Alpha varies from pixel to pixel, so a decoder that forced it to 255 would fail. Pixel 0
        // is red 0, green 50, blue 100, alpha 150 and must come out as 100, 50, 0, 150, with the
        // colours not multiplied by alpha.
        for (int c = 0; c < 4; ++c) rgba[i * 4 + std::size_t(c)] = uint8_t((i * 3 + std::size_t(c) * 50) & 0xFF);
        grey[i] = uint8_t((i * 5) & 0xFF);
    }
    TestSource::use(writePng(960, 240, PNG_FORMAT_RGBA, rgba));
    BannerPixels pixels = decodeBanner();
    ASSERT_EQ(pixels.size(), rgba.size());
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const uint8_t expected[4] = {rgba[i * 4 + 2], rgba[i * 4 + 1], rgba[i * 4], rgba[i * 4 + 3]};
        ASSERT_EQ(std::memcmp(&pixels[i * 4], expected, 4), 0) << "pixel " << i;
    }

    TestSource::use(writePng(960, 240, PNG_FORMAT_GRAY, grey));
    pixels = decodeBanner();
    ASSERT_EQ(pixels.size(), rgba.size());
    for (std::size_t i = 0; i < grey.size(); ++i) {
        // The single grey value is repeated in all three colour bytes and alpha is filled in:
        // pixel 1 holds 5 and becomes 5, 5, 5, 255.
        const uint8_t expected[4] = {grey[i], grey[i], grey[i], 255};
        ASSERT_EQ(std::memcmp(&pixels[i * 4], expected, 4), 0) << "pixel " << i;
    }
}

TEST_F(BannerSource, EachFailureCarriesItsMessage) {
    const std::vector<uint8_t> good = patternPng(960, 240);
    std::vector<uint8_t> badCrc = good;
    badCrc[good.size() / 2] ^= 0x55;  // inside the compressed data: its chunk's CRC no longer matches
    struct Case {
        const char* what;
        // nullopt makes the source report no banner at all; an empty vector is a banner that is
        // present but cannot be decoded, which has a different message.
        std::optional<std::vector<uint8_t>> png;
        const char* message;
    };
    // The 33 bytes of "header only" are the 8-byte signature and the 25-byte IHDR chunk, so the
    // size is readable but no pixels follow. The last three are valid PNGs of the wrong size;
    // "swapped sides" has the right number of pixels, so a check of the byte count alone would let
    // it through.
    const Case cases[] = {
        {"no banner", std::nullopt, "Banner PNG resource is missing"},
        {"empty", std::vector<uint8_t>{}, "Banner PNG could not be decoded"},
        {"not a PNG", std::vector<uint8_t>(4000, 0x42), "Banner PNG could not be decoded"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)),
         "Banner PNG could not be decoded"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 33), "Banner PNG could not be decoded"},
        {"damaged data", badCrc, "Banner PNG could not be decoded"},
        {"one column more", patternPng(961, 240), "Unexpected banner dimensions"},
        {"one row less", patternPng(960, 239), "Unexpected banner dimensions"},
        {"swapped sides", patternPng(240, 960), "Unexpected banner dimensions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.png)
            TestSource::use(*c.png);
        else
            TestSource::missing = true;
        // decodeBanner keeps no result between calls, so each case here really decodes its own
        // bytes.
        EXPECT_EQ(errorOf([] { decodeBanner(); }), c.message);
    }
}

// The whole life of the process-wide banner, in one test because it can be
// decoded only once per process: failed decodes, seen directly and through a
// draw of the "About" control, then the one successful decode that every
// later call shares.
TEST_F(BannerSource, FailedDecodeCachesNothingAndTheNextCallDecodesAgain) {
    hostsim::Host host({&EffectMain, &PluginDataEntryFunction2});
    // Sends one draw event for the effect's control. The event is cleared first so that output
    // flags left by an earlier draw cannot pass for new ones.
    auto draw = [&host](PF_EventExtra& event) {
        event = PF_EventExtra{};
        event.e_type = PF_Event_DRAW;
        event.effect_win.index = 1;
        event.effect_win.area = PF_EA_CONTROL;
        event.effect_win.current_frame = {0, 0, 240, 60};
        return host.command(PF_Cmd_EVENT, &event);
    };

    TestSource::use(patternPng(960, 100));
    EXPECT_EQ(errorOf([] { getBannerPixels(); }), "Unexpected banner dimensions");
    TestSource::use(std::vector<uint8_t>(100, 0));
    EXPECT_EQ(errorOf([] { getBannerPixels(); }), "Banner PNG could not be decoded");
    TestSource::missing = true;
    EXPECT_EQ(errorOf([] { getBannerPixels(); }), "Banner PNG resource is missing");
    // Three failed calls made three reads, so no failure was remembered.
    EXPECT_EQ(TestSource::reads, 3);

    // Through the host: the message reaches it, and everything taken for the
    // draw is given back.
    TestSource::use(patternPng(960, 241));
    PF_EventExtra event{};
    EXPECT_EQ(draw(event), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_STREQ(host.outData().return_msg, "vesk_Solvane: Unexpected banner dimensions");
    EXPECT_NE(host.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    // A failed draw must not mark the event as handled.
    EXPECT_EQ(event.evt_out_flags, 0);
    EXPECT_TRUE(host.recorder().images.empty());
    EXPECT_EQ(host.ledger().imbalance(), "");
    EXPECT_EQ(TestSource::reads, 4);

    TestSource::use(patternPng(960, 240));
    EXPECT_EQ(draw(event), PF_Err_NONE);
    EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT | PF_EO_NEVER_UPDATE);
    // The draw was the first call to succeed, and it filled the picture that getBannerPixels
    // returns next without another read.
    EXPECT_EQ(TestSource::reads, 5);
    const BannerPixels& pixels = getBannerPixels();
    ASSERT_EQ(pixels.size(), 921600u);
    EXPECT_EQ(pixels[0], channelValue(0, 0, 2));
    // The third byte of the last pixel, which is its red value; together with the first byte of
    // the picture this checks both ends.
    EXPECT_EQ(pixels[921600 - 2], channelValue(959, 239, 0));
    ASSERT_EQ(host.recorder().images.size(), 1u);
    EXPECT_TRUE(host.recorder().images[0].bytes == pixels);
    EXPECT_EQ(host.ledger().imbalance(), "");

    // Decoded once: a later source is never read.
    TestSource::missing = true;
    // Comparing addresses proves that it is the same object and not an equal copy; with the source
    // now missing, a fresh decode would throw.
    EXPECT_EQ(&getBannerPixels(), &pixels);
    EXPECT_EQ(draw(event), PF_Err_NONE);
    EXPECT_EQ(TestSource::reads, 5);
}

// Counts its runs; slow enough (a real decode) that the threads overlap it.
std::atomic<int> sharedDecodes{0};
// Decodes the embedded picture directly, so the result does not depend on which banner source is
// set.
BannerPixels countedDecode() {
    ++sharedDecodes;
    return decodeBannerPng(embeddedPng());
}

TEST(DecodedOnce, ThreadsArrivingTogetherShareOneDecode) {
    constexpr int kThreads = 16;
    // Sized up front so that each thread writes an element of its own and no lock is needed.
    std::vector<const BannerPixels*> seen(kThreads, nullptr);
    std::barrier start(kThreads);
    {
        // The threads join when this vector leaves the block, so the checks below see every
        // pointer written.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                // Holds each thread until all 16 have arrived, so that their first calls fall
                // together.
                start.arrive_and_wait();
                seen[std::size_t(i)] = &decodedOnce<&countedDecode>();
            });
    }
    EXPECT_EQ(sharedDecodes, 1);
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(seen[std::size_t(i)], seen[0]) << "thread " << i;
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0]->size(), 921600u);
    EXPECT_EQ(&decodedOnce<&countedDecode>(), seen[0]);
    EXPECT_EQ(sharedDecodes, 1);
}

// Fails on its first two runs, then succeeds.
std::atomic<int> flakyRuns{0};
// Runs 1 and 2 throw; run 3 returns four bytes of value 3, so the content tells which run produced
// it.
BannerPixels flakyDecode() {
    if (++flakyRuns <= 2) throw std::runtime_error("Banner PNG could not be decoded");
    return BannerPixels(4, uint8_t(flakyRuns.load()));
}

TEST(DecodedOnce, AFailureIsNotKeptAndTheNextCallRunsAgain) {
    EXPECT_EQ(errorOf([] { decodedOnce<&flakyDecode>(); }), "Banner PNG could not be decoded");
    EXPECT_EQ(errorOf([] { decodedOnce<&flakyDecode>(); }), "Banner PNG could not be decoded");
    const BannerPixels& value = decodedOnce<&flakyDecode>();
    EXPECT_EQ(value, BannerPixels(4, 3));
    EXPECT_EQ(&decodedOnce<&flakyDecode>(), &value);
    // Four calls but three runs: the last call took the stored value.
    EXPECT_EQ(flakyRuns, 3);
}

}  // namespace
}  // namespace vesk
