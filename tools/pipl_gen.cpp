// Writes the module's property list as the binary resource the Windows build
// links in. The bytes come from the same constant the module's code uses.
#include <cstdio>

#include "host/pipl/pipl.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pipl_gen OUT.bin\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(vesk::piplBytes.data(), 1, vesk::piplBytes.size(), f) == vesk::piplBytes.size();
    return (std::fclose(f) == 0 && ok) ? 0 : 1;
}
