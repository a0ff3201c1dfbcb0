// Reading and writing shader containers byte by byte, with errors for anything truncated or inconsistent
#include "tools/dxbc/container.h"

#include <algorithm>

#include "tools/dxbc/checksum.h"

namespace vesk::dxbc {
namespace {

// Converts between the flat bytes of a container and a list of tagged chunks. readContainer
// validates the header, then follows the offset table and copies each chunk out; writeContainer
// lays down the header with gaps, appends the chunks, and fills in offsets, total size and
// checksum once they are known. chunkWords and makeChunk translate chunk data to and from
// little-endian words.
constexpr std::size_t kHeaderSize = 32;  // magic, checksum, version, size, chunk count

std::uint32_t readWord(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (offset + 4 > bytes.size()) throw ContainerError("read past the end at byte " + std::to_string(offset));
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

void appendWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void storeWord(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// Returns the first chunk with this tag, or null. A tag that is not four characters long matches
// nothing. The pointer refers into chunks, so changing that vector can invalidate it.
const Chunk* Container::find(std::string_view tag) const {
    for (const Chunk& chunk : chunks) {
        if (std::string_view(chunk.tag.data(), 4) == tag) return &chunk;
    }
    return nullptr;
}

Container readContainer(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) throw ContainerError("container shorter than its header");
    if (!std::equal(bytes.begin(), bytes.begin() + 4, "DXBC")) throw ContainerError("missing DXBC magic");
    Container container;
    for (std::size_t i = 0; i < 4; ++i) container.checksum[i] = readWord(bytes, 4 + 4 * i);
    container.version = readWord(bytes, 20);
    const std::uint32_t size = readWord(bytes, 24);
    // The sizes must match exactly, so extra bytes after the container are rejected as well as
    // missing ones.
    if (size != bytes.size()) {
        throw ContainerError("stored size " + std::to_string(size) + " differs from " + std::to_string(bytes.size()));
    }
    const std::uint32_t count = readWord(bytes, 28);
    // Makes sure the offset table fits before the loop reads it. A 40-byte container has room for
    // (40 - 32) / 4 = 2 entries.
    if (count > (bytes.size() - kHeaderSize) / 4) throw ContainerError("chunk count exceeds the container");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = readWord(bytes, kHeaderSize + 4 * i);
        // The offset is widened before the addition so that, with a 64-bit size_t, a value near
        // the 32-bit limit cannot wrap round to a small one and pass the bounds check in readWord.
        const std::uint32_t chunkSize = readWord(bytes, static_cast<std::size_t>(offset) + 4);
        // The sum is taken in 64 bits for the same reason. The copies below rely on this check for
        // their range.
        if (static_cast<std::uint64_t>(offset) + 8 + chunkSize > bytes.size()) {
            throw ContainerError("chunk " + std::to_string(i) + " overruns the container");
        }
        Chunk chunk;
        std::copy_n(bytes.begin() + offset, 4, chunk.tag.begin());
        chunk.data.assign(bytes.begin() + offset + 8, bytes.begin() + offset + 8 + chunkSize);
        container.chunks.push_back(std::move(chunk));
    }
    return container;
}

std::vector<std::uint8_t> writeContainer(const Container& container) {
    std::vector<std::uint8_t> out(4 + 16, 0);
    std::copy_n("DXBC", 4, out.begin());
    appendWord(out, container.version);
    appendWord(out, 0);  // total size, below
    appendWord(out, static_cast<std::uint32_t>(container.chunks.size()));
    const std::size_t offsetTable = out.size();
    // Reserves the table first, because offsets count from the start of the container. With two
    // chunks the table covers bytes 32 to 39 and the first chunk starts at 40; if it holds 12 data
    // bytes, the second starts at 40 + 8 + 12 = 60.
    out.resize(out.size() + 4 * container.chunks.size());
    for (std::size_t i = 0; i < container.chunks.size(); ++i) {
        const Chunk& chunk = container.chunks[i];
        storeWord(out, offsetTable + 4 * i, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), chunk.tag.begin(), chunk.tag.end());
        appendWord(out, static_cast<std::uint32_t>(chunk.data.size()));
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    }
    storeWord(out, 24, static_cast<std::uint32_t>(out.size()));
    // Must come after the size and offsets are stored, since the checksum covers them. The
    // checksum held in the Container argument is not used.
    const std::array<std::uint32_t, 4> checksum = containerChecksum(out);
    for (std::size_t i = 0; i < 4; ++i) storeWord(out, 4 + 4 * i, checksum[i]);
    return out;
}

std::vector<std::uint32_t> chunkWords(const Chunk& chunk) {
    if (chunk.data.size() % 4 != 0) throw ContainerError("chunk " + chunk.tagString() + " is not whole words");
    std::vector<std::uint32_t> words(chunk.data.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = readWord(chunk.data, 4 * i);
    return words;
}

Chunk makeChunk(std::string_view tag, std::span<const std::uint32_t> words) {
    Chunk chunk;
    // The copy below reads four characters, so the length is checked first.
    if (tag.size() != 4) throw ContainerError("chunk tags have four characters");
    std::copy_n(tag.begin(), 4, chunk.tag.begin());
    for (std::uint32_t word : words) appendWord(chunk.data, word);
    return chunk;
}

}  // namespace vesk::dxbc
