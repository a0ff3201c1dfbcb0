// vesk_dxbc: assembles compute-shader assembly into a container, and prints
// the program of a container as assembly.
//
//   vesk_dxbc assemble <input.asm> <output.dxbc>
//   vesk_dxbc disassemble <input.dxbc>
//   vesk_dxbc verify <input.dxbc>      (checksum check)

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/dxbc/assembler.h"
#include "tools/dxbc/checksum.h"
#include "tools/dxbc/container.h"
#include "tools/dxbc/disassembler.h"
#include "tools/dxbc/shader_container.h"
#include "tools/dxbc/token_codec.h"

namespace vesk::dxbc {
namespace {

// Binary mode matters because text mode on Windows rewrites line endings, which would alter
// container bytes and the checksum computed over them. An empty file yields an empty vector, not
// an error.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Exit status 2 marks a malformed command line, while 1 stands for a command that ran and failed,
// so scripts can tell the two apart.
int usage() {
    std::cerr << "usage: vesk_dxbc assemble <input.asm> <output.dxbc>\n"
                 "       vesk_dxbc disassemble <input.dxbc>\n"
                 "       vesk_dxbc verify <input.dxbc>\n";
    return 2;
}

int assembleFile(const std::string& input, const std::string& output) {
    const std::vector<std::uint8_t> source = readBytes(input);
    Program program;
    // Caught here and not left to main, whose handler knows neither the input path nor the line.
    // Returning at this point leaves the output path untouched.
    try {
        // The view carries its own length, so the source needs no terminating zero, but it borrows
        // the bytes of the vector above.
        program = assemble(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()));
    } catch (const AssemblyError& error) {
        // "file:line: message", the form editors and build logs link to.
        std::cerr << input << ":" << error.line() << ": error: " << error.message() << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes = buildComputeContainer(program);
    const std::string temporary = output + ".tmp";
    {
        // The enclosing block destroys the stream, and so closes the file, before the rename
        // below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) throw std::runtime_error("cannot replace " + output);
    return 0;
}

int disassembleFile(const std::string& input) {
    const Container container = readContainer(readBytes(input));
    // The order decides which program is printed when both chunks are present: SHEX wins, and SHDR
    // is only the fallback.
    const Chunk* chunk = container.find("SHEX");
    if (!chunk) chunk = container.find("SHDR");
    if (!chunk) throw std::runtime_error(input + " holds no program chunk");
    std::cout << disassemble(decodeProgram(chunkWords(*chunk)));
    return 0;
}

int verifyFile(const std::string& input) {
    const std::vector<std::uint8_t> bytes = readBytes(input);
    const Container container = readContainer(bytes);
    // The sum is recomputed from the raw file bytes, which is why they are kept beside the parsed
    // container. A match prints nothing and returns 0.
    if (containerChecksum(bytes) != container.checksum) {
        std::cerr << input << ": checksum mismatch\n";
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace vesk::dxbc

int main(int argc, char** argv) {
    using namespace vesk::dxbc;
    try {
        // The program name is dropped, so a size of 3 below means the command and two paths.
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 3 && args[0] == "assemble") return assembleFile(args[1], args[2]);
        if (args.size() == 2 && args[0] == "disassemble") return disassembleFile(args[1]);
        if (args.size() == 2 && args[0] == "verify") return verifyFile(args[1]);
        return usage();
    } catch (const std::exception& error) {
        std::cerr << "vesk_dxbc: " << error.what() << "\n";
        return 1;
    }
}
