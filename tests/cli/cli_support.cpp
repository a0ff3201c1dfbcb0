// Runs the solvane binary as a child and reads and writes PNG and OpenEXR files on the test's own side
#include "tests/cli/cli_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <Imath/half.h>

namespace vesk::clitest {
namespace {

// Gives command-line tests a way to run the binary, a throwaway directory and image files to feed
// it or compare with. runSolvane points the child's output at nameless temporary files and reads
// them back once the child has ended. writePng and readPng wrap two libpng frames that report
// failure as false, which they turn into exceptions after closing the file; the EXR functions let
// OpenEXR's own exceptions through. Pixels are held interleaved, channel by channel within each
// pixel.
std::string slurp(int fd) {
    std::string s;
    char buf[4096];
    // The child's descriptors share this file offset, so its writes have left it at the end;
    // without the seek, read would return nothing.
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, std::size_t(n));
    return s;
}

// A file, unlike a pipe, can't fill up and stall the child while the parent sits in waitpid. The
// name is removed at once, and the storage goes when the last descriptor is closed.
int tempFile() {
    char name[] = "/tmp/solvane-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    unlink(name);
    return fd;
}

}  // namespace

RunResult runSolvane(const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env) {
    const int outFd = tempFile();
    const int errFd = tempFile();
    std::vector<std::string> words = {SOLVANE_PATH};
    words.insert(words.end(), args.begin(), args.end());
    // argv points into the strings of words, so words must be complete before this loop and must
    // not change until execv.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        // An empty stdin gives a child that reads it end of file instead of a wait on the
        // terminal.
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        // Set in the child only, so the test process keeps its own environment; the 1 replaces
        // inherited values.
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent; 127 is the shell's status for a command not found.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r;
    // Death by signal is mapped as shells do it: SIGSEGV, 11 on Linux, gives 139.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outFd);
    r.err = slurp(errFd);
    close(outFd);
    close(errFd);
    return r;
}

TempDir::TempDir() {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array.
    char name[] = "/tmp/solvane-cli-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

// True for directories too, and false whenever stat fails, as on a dangling symbolic link.
bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A file that can't be opened yields an empty string, just like an empty file; fileExists tells
// them apart.
std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

namespace {

// libpng reports errors by longjmp: these frames keep only plain data.
bool pngWrite(std::FILE* f, const Png& png, png_bytep* rows) {
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // setjmp returns 0 at first; a later libpng error jumps back here with a nonzero value.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return false;
    }
    png_init_io(p, f);
    const int type = png.channels == 1   ? PNG_COLOR_TYPE_GRAY
                     : png.channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                     : png.channels == 3 ? PNG_COLOR_TYPE_RGB
                                         : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(p, info, png_uint_32(png.width), png_uint_32(png.height), png.bits, type,
                 png.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    png_write_image(p, rows);
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return true;
}

struct PngHeader {
    png_uint_32 width = 0, height = 0;
    int bits = 0, channels = 0;
};

bool pngRead(std::FILE* f, PngHeader& h, std::vector<png_byte>* pixels) {
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        return false;
    }
    png_init_io(p, f);
    png_read_info(p, info);
    h.width = png_get_image_width(p, info);
    h.height = png_get_image_height(p, info);
    h.bits = png_get_bit_depth(p, info);
    h.channels = png_get_channels(p, info);
    // No conversions are requested, so rows keep the file's depth: 3 pixels of 16-bit RGB take 3 *
    // 3 * 2 = 18 bytes.
    const std::size_t rowBytes = png_get_rowbytes(p, info);
    pixels->resize(rowBytes * h.height);
    std::vector<png_bytep> rows(h.height);
    for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = pixels->data() + rowBytes * y;
    png_read_image(p, rows.data());
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    return true;
}

}  // namespace

// Expects 8 or 16 bits and width * height * channels samples.
void writePng(const std::string& path, const Png& png) {
    const std::size_t bytes = std::size_t(png.bits / 8);
    const std::size_t rowBytes = std::size_t(png.width) * std::size_t(png.channels) * bytes;
    std::vector<png_byte> data(rowBytes * std::size_t(png.height));
    std::vector<png_bytep> rows(std::size_t(png.height));
    for (int32_t y = 0; y < png.height; ++y) {
        rows[std::size_t(y)] = data.data() + rowBytes * std::size_t(y);
        for (std::size_t i = 0; i < std::size_t(png.width * png.channels); ++i) {
            const uint16_t v = png.samples[std::size_t(y) * std::size_t(png.width * png.channels) + i];
            if (bytes == 2) {
                // PNG stores 16-bit samples high byte first: 0x1234 becomes 0x12, 0x34.
                rows[std::size_t(y)][2 * i] = png_byte(v >> 8);
                rows[std::size_t(y)][2 * i + 1] = png_byte(v & 0xFF);
            } else {
                rows[std::size_t(y)][i] = png_byte(v);
            }
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot create " + path);
    const bool ok = pngWrite(f, png, rows.data());
    std::fclose(f);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

Png readPng(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot open " + path);
    PngHeader h;
    std::vector<png_byte> pixels;
    const bool ok = pngRead(f, h, &pixels);
    std::fclose(f);
    if (!ok) throw std::runtime_error("cannot decode " + path);
    Png png;
    png.width = int32_t(h.width);
    png.height = int32_t(h.height);
    png.bits = h.bits;
    png.channels = h.channels;
    const std::size_t count = std::size_t(png.width) * std::size_t(png.height) * std::size_t(png.channels);
    png.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        png.samples[i] = h.bits == 16 ? uint16_t((pixels[2 * i] << 8) | pixels[2 * i + 1]) : pixels[i];
    return png;
}

void writeExr(const std::string& path, const Exr& exr, bool half) {
    // Imath boxes include their maximum, hence the - 1: dataX 2 with width 4 covers columns 2 to
    // 5.
    const Imath::Box2i data(Imath::V2i(exr.dataX, exr.dataY),
                            Imath::V2i(exr.dataX + exr.width - 1, exr.dataY + exr.height - 1));
    // A displayWidth of 0 or less makes the display window equal to the data window.
    const Imath::Box2i display =
        exr.displayWidth > 0
            ? Imath::Box2i(Imath::V2i(exr.displayX, exr.displayY),
                           Imath::V2i(exr.displayX + exr.displayWidth - 1, exr.displayY + exr.displayHeight - 1))
            : data;
    Imf::Header header(display, data);
    const Imf::PixelType type = half ? Imf::HALF : Imf::FLOAT;
    const char* names[4] = {"R", "G", "B", "A"};
    for (const char* n : names) header.channels().insert(n, Imf::Channel(type));
    Imf::OutputFile file(path.c_str(), header);
    Imf::FrameBuffer fb;
    // The frame buffer keeps only pointers, so this vector must outlive writePixels.
    std::vector<Imath::half> halves(exr.rgba.size());
    for (std::size_t i = 0; i < halves.size(); ++i) halves[i] = Imath::half(exr.rgba[i]);
    for (int c = 0; c < 4; ++c) {
        const std::size_t size = half ? sizeof(Imath::half) : sizeof(float);
        // The slice's base is where pixel (0, 0) of the file's coordinates would be.
        const int64_t origin = (int64_t(exr.dataX) + int64_t(exr.dataY) * exr.width) * 4 * int64_t(size);
        // With dataX 2, dataY 1, width 4 and floats, the base lies (2 + 1 * 4) * 4 * 4 = 96 bytes
        // before the data. The const_cast is needed because Slice takes a char*, though writing
        // only reads from it.
        char* base = (half ? reinterpret_cast<char*>(halves.data() + c)
                           : const_cast<char*>(reinterpret_cast<const char*>(exr.rgba.data() + c))) -
                     origin;
        fb.insert(names[c], Imf::Slice(type, base, 4 * size, 4 * size * std::size_t(exr.width)));
    }
    file.setFrameBuffer(fb);
    file.writePixels(exr.height);
}

Exr readExr(const std::string& path) {
    Imf::InputFile file(path.c_str());
    const Imath::Box2i dw = file.header().dataWindow();
    const Imath::Box2i display = file.header().displayWindow();
    Exr exr;
    exr.width = dw.max.x - dw.min.x + 1;
    exr.height = dw.max.y - dw.min.y + 1;
    exr.dataX = dw.min.x;
    exr.dataY = dw.min.y;
    exr.displayX = display.min.x;
    exr.displayY = display.min.y;
    exr.displayWidth = display.max.x - display.min.x + 1;
    exr.displayHeight = display.max.y - display.min.y + 1;
    exr.rgba.assign(std::size_t(exr.width) * std::size_t(exr.height) * 4, 0.0f);
    char* base = reinterpret_cast<char*>(exr.rgba.data()) -
                 (int64_t(dw.min.x) + int64_t(dw.min.y) * exr.width) * int64_t(4 * sizeof(float));
    Imf::FrameBuffer fb;
    const char* names[4] = {"R", "G", "B", "A"};
    // Asking for FLOAT makes OpenEXR convert half channels. A channel absent from the file gets
    // the slice's default fill of 0, so a missing A reads as 0, not 1.
    for (int c = 0; c < 4; ++c)
        fb.insert(names[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float), 4 * sizeof(float),
                                       4 * sizeof(float) * std::size_t(exr.width)));
    file.setFrameBuffer(fb);
    file.readPixels(dw.min.y, dw.max.y);
    return exr;
}

// Builds a repeatable RGB pattern without alpha: sample i is i * stride modulo 256, so with stride
// 50 sample 6 is 300 % 256 = 44.
Png opaquePng(int stride, int32_t w, int32_t h) {
    Png png;
    png.width = w;
    png.height = h;
    png.channels = 3;
    png.samples.assign(std::size_t(w * h * 3), 0);
    for (std::size_t i = 0; i < png.samples.size(); ++i) png.samples[i] = uint16_t((i * std::size_t(stride)) % 256);
    return png;
}

}  // namespace vesk::clitest
