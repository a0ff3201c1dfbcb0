// Compute-once-and-share for decoded assets, retried after a failure instead of caching the error
#pragma once

namespace vesk {

// The result of `decode`, computed by the first caller and shared by every
// later one for the rest of the process. Threads arriving during the first
// computation wait for it (the language's thread-safe static initialisation).
// A `decode` that throws leaves nothing behind: its exception reaches the
// caller and the next call computes again.
template <auto decode>
const auto& decodedOnce() {
    static const auto value = decode();
    return value;
}

}  // namespace vesk
