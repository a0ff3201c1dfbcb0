// What the test host saw the plug-in do: every rule it broke, what it told the user, the memory it holds
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk::ofxtest {

// One ledger for the process: suites are plain C functions and reach it from
// whichever thread the plug-in calls on. Every member is safe to use from
// several threads at once.
class Ledger {
public:
    // A rule of the OpenFX standard the plug-in broke, in words a test failure
    // can show. The tests' fixture fails when any were recorded.
    void violation(std::string text);
    std::vector<std::string> violations() const;

    // Messages the plug-in sent through the message suite.
    void message(const std::string& type, std::string text);
    // The error and fatal messages, oldest first; the last one ("" when none).
    std::vector<std::string> errors() const;
    std::string lastError() const;

    // A suite name the host does not know, asked for all the same. Not a
    // fault in itself (a plug-in may look for optional suites), so kept
    // apart from the violations for the test that wants none.
    void unknownSuite(const std::string& name, int version);
    std::vector<std::string> unknownSuites() const;

    // Forgets the violations, messages and suite asks (a test's start).
    void clearRecords();

    // The host's own allocator for the memory suites: null when refusing, or
    // when the system has no memory. Every block is numbered.
    void* allocate(std::size_t bytes, const char* suite);
    // False when `block` is not a live block of ours.
    bool release(void* block);
    // The number the next block will have.
    uint64_t nextBlock() const;
    // The blocks numbered `first` or later that are still live, described.
    std::vector<std::string> liveBlocksSince(uint64_t first) const;

    // The host says no to every allocation while this is set.
    std::atomic<bool> refuseMemory{false};
    // Images handed to the plug-in and not yet released.
    std::atomic<int64_t> liveImages{0};

private:
    struct Block {
        uint64_t number = 0;
        std::size_t bytes = 0;
        const char* suite = "";
    };

    mutable std::mutex lock_;
    std::vector<std::string> violations_;
    std::vector<std::string> errors_;
    std::vector<std::string> unknownSuites_;
    std::unordered_map<void*, Block> blocks_;
    uint64_t nextBlock_ = 0;
};

Ledger& ledger();

}  // namespace vesk::ofxtest
