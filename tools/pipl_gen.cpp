// Writes the module's property lists as the binary resources the Windows build
// links in: the first effect's, and the Lens effect's when a second file is
// named. The bytes come from the same constants the module's code uses.
#include <cstdio>

#include "host/pipl/pipl.h"

namespace {

template <typename Bytes>
bool writeFile(const char* path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::perror(path);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: pipl_gen OUT.bin [LENS_OUT.bin]\n");
        return 2;
    }
    if (!writeFile(argv[1], vesk::piplBytes)) return 1;
    if (argc == 3 && !writeFile(argv[2], vesk::lensPiplBytes)) return 1;
    return 0;
}
