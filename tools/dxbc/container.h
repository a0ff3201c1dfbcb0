// The shader container as a list of tagged chunks, read and rebuilt without loss
#pragma once

// The DXBC container: a header with the checksum, the total size and the
// offsets of its chunks, each chunk a four-character tag, a size and data.

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::dxbc {

class ContainerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Chunk {
    std::array<char, 4> tag{};
    std::vector<std::uint8_t> data;
    std::string tagString() const { return std::string(tag.begin(), tag.end()); }
};

struct Container {
    std::array<std::uint32_t, 4> checksum{};  // as stored
    std::uint32_t version = 1;
    std::vector<Chunk> chunks;
    const Chunk* find(std::string_view tag) const;
};

// Splits a container; checks the magic, sizes and offsets, not the checksum.
Container readContainer(std::span<const std::uint8_t> bytes);

// Lays the chunks out in order right after the header and stamps the checksum.
std::vector<std::uint8_t> writeContainer(const Container& container);

// Chunk data as little-endian words and back.
std::vector<std::uint32_t> chunkWords(const Chunk& chunk);
Chunk makeChunk(std::string_view tag, std::span<const std::uint32_t> words);

}  // namespace vesk::dxbc
