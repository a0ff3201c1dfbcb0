// How a fuzz target reports a broken promise: its name and what broke, then the abort libFuzzer records
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vesk::fuzzing {

[[noreturn]] inline void failTarget(const char* target, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", target, what.c_str());
    std::abort();
}

}  // namespace vesk::fuzzing
