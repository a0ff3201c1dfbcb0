// Turns any fuzzer input into a complete set of values, so every byte string is a valid case
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vesk::fuzz {

// Reads a fuzzer's input front to back, little-endian; past the end every
// value reads as zero, so any input is a complete one. The bytes left after
// the fixed fields serve as a pool that is cycled through.
class ByteReader {
public:
    ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    int8_t i8() { return int8_t(u8()); }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    int16_t i16() { return int16_t(u16()); }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(u8()) << (8 * i);
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    uint64_t u64() { return uint64_t(u32()) | (uint64_t(u32()) << 32); }
    double f64() {
        const uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // The pool: from the first call on, the remaining bytes over and over.
    uint8_t cycleU8() {
        if (!poolStarted_) {
            poolStarted_ = true;
            poolStart_ = pos_;
        }
        if (poolStart_ >= size_) return 0;
        if (pos_ >= size_) pos_ = poolStart_;
        return data_[pos_++];
    }
    // The next n bytes of the pool, as n calls of cycleU8 give them.
    void cycleInto(uint8_t* out, std::size_t n) {
        if (poolEmpty()) {
            std::memset(out, 0, n);
            cycleU8();
            return;
        }
        while (n > 0) {
            cycleU8();
            --pos_;
            const std::size_t run = n < size_ - pos_ ? n : size_ - pos_;
            std::memcpy(out, data_ + pos_, run);
            pos_ += run;
            out += run;
            n -= run;
        }
    }
    bool poolEmpty() const { return (poolStarted_ ? poolStart_ : pos_) >= size_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool poolStarted_ = false;
    std::size_t poolStart_ = 0;
};

}  // namespace vesk::fuzz
