// The temporary file of an atomic write: made with the umask's mode under a name no one else has, renamed or removed
#include "cli/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "cli/image_file.h"
#include "cli/image_io.h"

namespace vesk::cli {

TempFile::TempFile(const std::string& target) {
    const std::size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The file is made with the mode any new file gets (0666 less the
    // umask, applied by the kernel as it creates it), under a fresh name
    // that no one else can have: O_EXCL refuses one that exists.
    // mkstemp would make it private, and reading the umask to widen it
    // means setting it, which races with every other thread's files.
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = dir + "." + name + ".tmp-";
        for (int i = 0; i < 8; ++i) candidate += kLetters[random() % (sizeof kLetters - 1)];
        fd_ = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            path_ = candidate;
            return;
        }
        if (errno != EEXIST) break;
    }
    throw ImageError("cannot write " + quoted(target) + ": " + std::strerror(errno));
}

TempFile::~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
}

void TempFile::commit(const std::string& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0)
        throw ImageError("cannot write " + quoted(target) + ": " + std::strerror(errno));
    path_.clear();
}

void writeAtomically(const std::string& path, const std::function<void(std::FILE*)>& write) {
    TempFile temp(path);
    FilePtr file(fdopen(temp.release(), "wb"));
    if (!file) throw ImageError("cannot write " + quoted(path) + ": " + std::strerror(errno));
    write(file.get());
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()) != 0)
        throw ImageError("cannot write " + quoted(path) + ": " + std::strerror(errno));
    std::FILE* raw = file.release();
    if (std::fclose(raw) != 0) throw ImageError("cannot write " + quoted(path) + ": " + std::strerror(errno));
    temp.commit(path);
}

}  // namespace vesk::cli
