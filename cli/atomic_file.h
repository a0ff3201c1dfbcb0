// Writing a file so that no one ever sees it half-written: a temporary file beside it, renamed into place
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace vesk::cli {

// A temporary file next to the target, removed unless it was renamed into place.
class TempFile {
public:
    // Throws ImageError when no temporary file can be made beside `target`.
    explicit TempFile(const std::string& target);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    // Hands the descriptor over (to a FILE*) or closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Renames the file into place; throws ImageError when that fails.
    void commit(const std::string& target);

private:
    int fd_ = -1;
    std::string path_;
};

// Writes through `write` into a temporary file beside `path`, renamed into
// place only when everything was written. Throws ImageError.
void writeAtomically(const std::string& path, const std::function<void(std::FILE*)>& write);

}  // namespace vesk::cli
