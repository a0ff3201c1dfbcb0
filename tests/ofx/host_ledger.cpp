// The test host's ledger: a lock around a few lists, and the allocator the memory suites share
#include "host_ledger.h"

#include <cstdlib>
#include <cstring>

#include "ofxMessage.h"

namespace vesk::ofxtest {

void Ledger::violation(std::string text) {
    const std::lock_guard<std::mutex> lock(lock_);
    violations_.push_back(std::move(text));
}

std::vector<std::string> Ledger::violations() const {
    const std::lock_guard<std::mutex> lock(lock_);
    return violations_;
}

void Ledger::message(const std::string& type, std::string text) {
    if (type != kOfxMessageError && type != kOfxMessageFatal) return;
    const std::lock_guard<std::mutex> lock(lock_);
    errors_.push_back(std::move(text));
}

std::vector<std::string> Ledger::errors() const {
    const std::lock_guard<std::mutex> lock(lock_);
    return errors_;
}

std::string Ledger::lastError() const {
    const std::lock_guard<std::mutex> lock(lock_);
    return errors_.empty() ? std::string() : errors_.back();
}

void Ledger::unknownSuite(const std::string& name, int version) {
    const std::lock_guard<std::mutex> lock(lock_);
    unknownSuites_.push_back(name + " version " + std::to_string(version));
}

std::vector<std::string> Ledger::unknownSuites() const {
    const std::lock_guard<std::mutex> lock(lock_);
    return unknownSuites_;
}

void Ledger::clearRecords() {
    const std::lock_guard<std::mutex> lock(lock_);
    violations_.clear();
    errors_.clear();
    unknownSuites_.clear();
}

void* Ledger::allocate(std::size_t bytes, const char* suite) {
    if (refuseMemory.load()) return nullptr;
    // A zero-byte block is still a block the plug-in must free.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) return nullptr;
    const std::lock_guard<std::mutex> lock(lock_);
    blocks_[block] = Block{nextBlock_++, bytes, suite};
    return block;
}

bool Ledger::release(void* block) {
    {
        const std::lock_guard<std::mutex> lock(lock_);
        if (blocks_.erase(block) == 0) return false;
    }
    std::free(block);
    return true;
}

uint64_t Ledger::nextBlock() const {
    const std::lock_guard<std::mutex> lock(lock_);
    return nextBlock_;
}

std::vector<std::string> Ledger::liveBlocksSince(uint64_t first) const {
    const std::lock_guard<std::mutex> lock(lock_);
    std::vector<std::string> live;
    for (const auto& [block, b] : blocks_)
        if (b.number >= first)
            live.push_back("block #" + std::to_string(b.number) + " of " + std::to_string(b.bytes) + " bytes from the " +
                           b.suite);
    return live;
}

Ledger& ledger() {
    static Ledger theLedger;
    return theLedger;
}

}  // namespace vesk::ofxtest
