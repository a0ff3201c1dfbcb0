// Byte counts of the handle suite's live blocks, kept under one lock so the peak is exact across render threads
#include "hostsim/handle_meter.h"

#include <algorithm>
#include <mutex>

namespace vesk::hostsim {
namespace {

std::mutex meterLock;
int64_t outstandingBytes = 0;
int64_t peakBytes = 0;

}  // namespace

void HandleMeter::lent(int64_t bytes) {
    std::lock_guard<std::mutex> g(meterLock);
    outstandingBytes += bytes;
    peakBytes = std::max(peakBytes, outstandingBytes);
}

void HandleMeter::returned(int64_t bytes) {
    std::lock_guard<std::mutex> g(meterLock);
    outstandingBytes -= bytes;
}

int64_t HandleMeter::outstanding() const {
    std::lock_guard<std::mutex> g(meterLock);
    return outstandingBytes;
}

int64_t HandleMeter::peak() const {
    std::lock_guard<std::mutex> g(meterLock);
    return peakBytes;
}

void HandleMeter::resetPeak() {
    std::lock_guard<std::mutex> g(meterLock);
    peakBytes = outstandingBytes;
}

HandleMeter& handleMeter() {
    static HandleMeter meter;
    return meter;
}

}  // namespace vesk::hostsim
