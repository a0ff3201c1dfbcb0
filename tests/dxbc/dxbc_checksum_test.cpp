// The container checksum, checked against the one stored in every reference container
#include <gtest/gtest.h>

#include "tests/dxbc/dxbc_test_data.h"
#include "tools/dxbc/checksum.h"
#include "tools/dxbc/container.h"

namespace vesk::dxbc {
namespace {

TEST(DxbcChecksum, RecomputedChecksumEqualsTheStoredOneForEveryReferenceFile) {
    const auto files = testdata::containerFiles();
    ASSERT_EQ(files.size(), testdata::manifest().size());
    for (const auto& path : files) {
        const std::vector<std::uint8_t> bytes = testdata::readBytes(path);
        EXPECT_EQ(containerChecksum(bytes), readContainer(bytes).checksum) << path.filename();
    }
}

TEST(DxbcChecksum, ReferenceFilesExerciseBothFinalBlockLayouts) {
    // The final block is laid out differently when the tail after the last
    // whole 64-byte block reaches 56 bytes; the corpus must hit both cases for
    // the test above to check both.
    int shortTails = 0;
    int longTails = 0;
    for (const auto& path : testdata::containerFiles()) {
        const std::size_t tail = (std::filesystem::file_size(path) - kChecksumSkip) % 64;
        (tail >= 56 ? longTails : shortTails) += 1;
    }
    EXPECT_GT(shortTails, 0);
    EXPECT_GT(longTails, 0);
}

TEST(DxbcChecksum, CoversEveryByteAfterTheChecksumField) {
    const std::vector<std::uint8_t> original = testdata::readBytes(testdata::directory() / "cs_5_0_138.dxbc");
    const auto reference = containerChecksum(original);
    for (std::size_t offset : {std::size_t{20}, std::size_t{24}, original.size() / 2, original.size() - 1}) {
        std::vector<std::uint8_t> changed = original;
        changed[offset] ^= 0x01;
        EXPECT_NE(containerChecksum(changed), reference) << "byte " << offset;
    }
    // The magic and the checksum field itself are not covered.
    std::vector<std::uint8_t> stamped = original;
    stamped[0] ^= 0xFF;
    stamped[4] ^= 0xFF;
    stamped[19] ^= 0xFF;
    EXPECT_EQ(containerChecksum(stamped), reference);
}

}  // namespace
}  // namespace vesk::dxbc
