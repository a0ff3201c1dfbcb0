// Writes the whole-frame benchmark's picture: the command-line renderer's
// synthetic night scene (the demo's), 1920x1080 unless a size is given, as an
// 8-bit PNG. The same size always gives the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "cli/demo_scene.h"
#include "cli/image_io.h"

int main(int argc, char** argv) {
    int32_t width = 1920;
    int32_t height = 1080;
    if (argc == 4) {
        width = int32_t(std::atoi(argv[2]));
        height = int32_t(std::atoi(argv[3]));
    }
    if ((argc != 2 && argc != 4) || width < 2 || height < 2 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "usage: vesk_night_scene OUT.png [WIDTH HEIGHT]   (2 to 16384 each)\n");
        return 2;
    }
    try {
        vesk::cli::writeImage(argv[1], vesk::cli::makeNightScene(width, height), 8);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vesk_night_scene: %s\n", e.what());
        return 1;
    }
    return 0;
}
