// libFuzzer writes a failing input (crash-*, leak-*, timeout-*, oom-*) into
// the current folder unless told where. A fuzz target run by hand from the
// project's root would leave it among the sources, to be committed by
// mistake; every target therefore writes into the fuzz build's artifacts
// folder unless its command line names a place itself.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vesk::fuzzing {
namespace {

bool namesArtifactPlace(const char* argument) {
    return std::strncmp(argument, "-artifact_prefix=", 17) == 0 ||
           std::strncmp(argument, "-exact_artifact_path=", 21) == 0;
}

// The command line libFuzzer reads once this returns; it must outlive main.
std::vector<char*> arguments;
std::string prefixArgument;

}  // namespace

int pointArtifactsAtBuildFolder(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        if (namesArtifactPlace((*argv)[i])) return 0;
    }
    std::error_code ignored;  // libFuzzer says so itself if it cannot write there
    std::filesystem::create_directories(VESK_FUZZ_ARTIFACT_DIR, ignored);
    prefixArgument = std::string("-artifact_prefix=") + VESK_FUZZ_ARTIFACT_DIR + "/";
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(prefixArgument.data());
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}

}  // namespace vesk::fuzzing

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return vesk::fuzzing::pointArtifactsAtBuildFolder(argc, argv);
}
