// Turns a program back into text, so bytecode can be read and round-trip checked
#pragma once

// Program -> assembly text that the assembler turns back into the same tokens.
// Encodings the text cannot express (unknown opcodes, operand forms other than
// the ones the assembler would choose) raise UnsupportedEncoding.

#include <stdexcept>
#include <string>

#include "tools/dxbc/program.h"

namespace vesk::dxbc {

class UnsupportedEncoding : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string disassemble(const Program& program);
std::string disassembleInstruction(const Instruction& instruction);

}  // namespace vesk::dxbc
