// The exact two-way mapping between shader token streams and programs
#pragma once

// Shader Model 4/5 token stream <-> Program. Both directions are exact: every
// bit of the stream is kept in the Program, so decode(encode(p)) == p and
// encode(decode(t)) == t for every well-formed stream.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "tools/dxbc/program.h"

namespace vesk::dxbc {

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<std::uint32_t> encodeProgram(const Program& program);
Program decodeProgram(std::span<const std::uint32_t> tokens);

}  // namespace vesk::dxbc
