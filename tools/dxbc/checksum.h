// The checksum a shader container needs before Direct3D will create a shader from it
#pragma once

// The container checksum: MD5's compression function over every byte after
// the checksum field, with the message length folded into the final block in
// the container's own way instead of MD5's standard padding.

#include <array>
#include <cstdint>
#include <span>

namespace vesk::dxbc {

// Bytes at the start of a container that the checksum does not cover:
// the magic and the checksum itself.
constexpr std::size_t kChecksumSkip = 20;

std::array<std::uint32_t, 4> containerChecksum(std::span<const std::uint8_t> container);

}  // namespace vesk::dxbc
