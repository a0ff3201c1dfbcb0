// The container checksum that Direct3D verifies before it accepts a shader
#include "tools/dxbc/checksum.h"

#include <cstring>
#include <stdexcept>

namespace vesk::dxbc {
namespace {

// Computes four 32-bit words over a container's bytes after its first kChecksumSkip, using MD5's
// rounds but a different closing layout. containerChecksum runs compress over the whole 64-byte
// blocks, then builds one or two closing blocks from the leftover bytes, a marker and the length.
// The state array carries the result from one block to the next, so blocks must be compressed in
// order.
constexpr std::uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                      5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                      4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                      6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The count must be 1 to 31, since a count of 0 would shift right by 32, which is undefined for a
// 32-bit value. The shift table holds 4 to 23.
std::uint32_t rotateLeft(std::uint32_t value, std::uint32_t count) {
    return (value << count) | (value >> (32 - count));
}

// One application of MD5's compression function to a 64-byte block.
void compress(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        // Building each word from single bytes, lowest first, keeps the result independent of the
        // host's byte order and of the block's alignment.
        words[i] = static_cast<std::uint32_t>(block[4 * i]) | (static_cast<std::uint32_t>(block[4 * i + 1]) << 8) |
                   (static_cast<std::uint32_t>(block[4 * i + 2]) << 16) |
                   (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (std::uint32_t i = 0; i < 64; ++i) {
        std::uint32_t f = 0;
        std::uint32_t g = 0;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The old d waits here while the registers move along one place. The sum for b still needs
        // the old a, so a is overwritten last.
        const std::uint32_t next = d;
        d = c;
        c = b;
        b = b + rotateLeft(a + f + kSine[i] + words[g], kShift[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void putWord(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<std::uint32_t, 4> containerChecksum(std::span<const std::uint8_t> container) {
    if (container.size() < kChecksumSkip) throw std::invalid_argument("container shorter than its header");
    // A container of exactly 20 bytes leaves no data here, yet one closing block is still
    // compressed for it.
    const std::span<const std::uint8_t> data = container.subspan(kChecksumSkip);
    std::array<std::uint32_t, 4> state{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    // The length is a 32-bit count of bits, as the format stores it.
    const std::uint32_t bits = static_cast<std::uint32_t>(data.size()) * 8u;
    const std::size_t fullBlocks = data.size() / 64;
    for (std::size_t i = 0; i < fullBlocks; ++i) compress(state, data.data() + 64 * i);
    const std::size_t rest = data.size() - fullBlocks * 64;
    const std::uint8_t* tail = data.data() + fullBlocks * 64;

    std::uint8_t block[64];
    // The single-block layout needs 4 + rest + 1 + 4 bytes, so it has room for 55 tail bytes at
    // most: they fill bytes 4 to 58, the marker takes 59 and the second length word starts at 60.
    if (rest >= 56) {
        // The tail and its 0x80 marker fill one block; the lengths go in another.
        std::memset(block, 0, sizeof block);
        std::memcpy(block, tail, rest);
        block[rest] = 0x80;
        compress(state, block);
        std::memset(block, 0, sizeof block);
        putWord(block, bits);
        // For 100 bytes of data, bits is 800 and this word is 200 | 1 = 201. As bits is a multiple
        // of 8, the shift loses nothing and the low bit is free.
        putWord(block + 60, (bits >> 2) | 1u);
        compress(state, block);
    } else {
        // One last block: bit count first, then the tail, the marker, and the
        // second length word at the end.
        std::memset(block, 0, sizeof block);
        putWord(block, bits);
        if (rest > 0) std::memcpy(block + 4, tail, rest);
        block[4 + rest] = 0x80;
        putWord(block + 60, (bits >> 2) | 1u);
        compress(state, block);
    }
    return state;
}

}  // namespace vesk::dxbc
