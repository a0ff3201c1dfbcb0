// Turns shader assembly text into a program, so the shader needs no platform compiler at build time
#pragma once

// Assembly text -> Program. The text is what the platform's disassembler
// prints: a stage line such as "cs_5_0", then one declaration or instruction
// per line; "//" starts a comment.

#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/dxbc/program.h"

namespace vesk::dxbc {

class AssemblyError : public std::runtime_error {
public:
    AssemblyError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line), message_(message) {}
    int line() const { return line_; }
    const std::string& message() const { return message_; }

private:
    int line_;
    std::string message_;
};

Program assemble(std::string_view text);

}  // namespace vesk::dxbc
