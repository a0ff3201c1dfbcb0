// Container splitting and rebuilding, checked against the reference files' chunk lists byte for byte
#include <gtest/gtest.h>

#include <map>

#include "tests/dxbc/dxbc_test_data.h"
#include "tools/dxbc/container.h"

namespace vesk::dxbc {
namespace {

TEST(DxbcContainer, SplitsIntoTheManifestsChunksAndRebuildsIdenticalBytes) {
    std::map<std::string, std::vector<std::string>> expectedTags;
    for (const auto& entry : testdata::manifest()) expectedTags[entry.file] = entry.chunks;
    // A manifest that cannot be read comes back as empty text and so as no entries. Stopping here
    // reports that once instead of as a mismatch for each file.
    ASSERT_FALSE(expectedTags.empty());
    for (const auto& path : testdata::containerFiles()) {
        const std::vector<std::uint8_t> bytes = testdata::readBytes(path);
        const Container container = readContainer(bytes);
        std::vector<std::string> tags;
        for (const Chunk& chunk : container.chunks) tags.push_back(chunk.tagString());
        // The subscript creates an empty list for a file the manifest does not name, so a
        // container with chunks but no manifest entry fails here.
        EXPECT_EQ(tags, expectedTags[path.filename().string()]) << path.filename();
        EXPECT_EQ(writeContainer(container), bytes) << path.filename();
    }
}

TEST(DxbcContainer, RejectsDamagedContainers) {
    const std::vector<std::uint8_t> good = testdata::readBytes(testdata::directory() / "cs_5_0_000.dxbc");
    struct Case {
        const char* name;
        std::size_t offset;  // byte to change, or the new length when truncating
        bool truncate;
    };
    // Offset 41 is the second byte of the third entry in the chunk table, which starts at byte 32
    // with four bytes per entry. Flipping 0x40 there moves that chunk's offset by 0x4000, or 16384
    // bytes.
    const Case cases[] = {
        {"shorter than the header", 16, true},
        {"cut inside the last chunk", good.size() - 4, true},
        {"wrong magic", 0, false},
        {"wrong total size", 24, false},
        {"chunk offset past the end", 32 + 4 * 2 + 1, false},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so exactly one fault is present at a time.
        std::vector<std::uint8_t> bytes = good;
        if (c.truncate) {
            bytes.resize(c.offset);
        } else {
            bytes[c.offset] ^= 0x40;
        }
        EXPECT_THROW(readContainer(bytes), ContainerError) << c.name;
    }
}

TEST(DxbcContainer, WritesHeaderFieldsAndChunkLayout) {
    Container container;
    // Four different byte values make the byte order visible: 0x44 has to come first and 0x11
    // last.
    const std::uint32_t words[] = {0x11223344u};
    container.chunks.push_back(makeChunk("ABCD", words));
    const std::vector<std::uint8_t> bytes = writeContainer(container);
    // Header, one table entry, chunk tag and size, then one data word: 48 bytes. All the sizes and
    // offsets stay below 256, so comparing the low byte of each field is enough below.
    ASSERT_EQ(bytes.size(), 32u + 4u + 8u + 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DXBC");
    EXPECT_EQ(bytes[20], 1);             // version
    EXPECT_EQ(bytes[24], bytes.size());  // total size
    EXPECT_EQ(bytes[28], 1);             // one chunk
    EXPECT_EQ(bytes[32], 36);            // its offset, right after the table
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "ABCD");
    EXPECT_EQ(bytes[40], 4);     // its size
    EXPECT_EQ(bytes[44], 0x44);  // little-endian data
    EXPECT_EQ(bytes[47], 0x11);
}

}  // namespace
}  // namespace vesk::dxbc
