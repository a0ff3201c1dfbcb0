// The host's suites behind atomics, so that loads on one thread and actions on others never race
#include "ports/ofx/host_suites.h"

#include <atomic>
#include <mutex>

#include "ports/ofx/ofx_failure.h"

namespace vesk::ports {
namespace {

std::atomic<OfxHost*> theHost{nullptr};

// Each pointer is published on its own; a repeated load stores the same
// values again (hosts hand out the same suite every time), so a reader never
// sees a torn record, only each pointer before or after its store.
std::atomic<const OfxPropertySuiteV1*> propertySuite{nullptr};
std::atomic<const OfxImageEffectSuiteV1*> effectSuite{nullptr};
std::atomic<const OfxParameterSuiteV1*> paramSuite{nullptr};
std::atomic<const OfxMemorySuiteV1*> memorySuite{nullptr};
std::atomic<const OfxMessageSuiteV1*> messageSuite{nullptr};

// Loads on several threads at once fetch one after another: some hosts'
// fetchSuite is not itself safe to call concurrently.
std::mutex loadLock;

template <class Suite>
const Suite* fetch(const OfxHost& host, const char* name, int version) {
    return static_cast<const Suite*>(host.fetchSuite(host.host, name, version));
}

}  // namespace

void rememberHost(OfxHost* host) { theHost.store(host, std::memory_order_release); }

void loadSuites() {
    const std::lock_guard<std::mutex> lock(loadLock);
    OfxHost* host = theHost.load(std::memory_order_acquire);
    if (host == nullptr || host->fetchSuite == nullptr) throw OfxFailure{kOfxStatErrMissingHostFeature, {}};
    const auto* property = fetch<OfxPropertySuiteV1>(*host, kOfxPropertySuite, 1);
    const auto* effect = fetch<OfxImageEffectSuiteV1>(*host, kOfxImageEffectSuite, 1);
    const auto* param = fetch<OfxParameterSuiteV1>(*host, kOfxParameterSuite, 1);
    if (property == nullptr || effect == nullptr || param == nullptr)
        throw OfxFailure{kOfxStatErrMissingHostFeature, {}};
    memorySuite.store(fetch<OfxMemorySuiteV1>(*host, kOfxMemorySuite, 1), std::memory_order_release);
    messageSuite.store(fetch<OfxMessageSuiteV1>(*host, kOfxMessageSuite, 1), std::memory_order_release);
    paramSuite.store(param, std::memory_order_release);
    effectSuite.store(effect, std::memory_order_release);
    // Last: an action tests this one to see whether the plug-in was loaded.
    propertySuite.store(property, std::memory_order_release);
}

HostSuites hostSuites() {
    HostSuites s;
    s.property = propertySuite.load(std::memory_order_acquire);
    if (s.property == nullptr) throw OfxFailure{kOfxStatErrMissingHostFeature, {}};
    s.effect = effectSuite.load(std::memory_order_acquire);
    s.param = paramSuite.load(std::memory_order_acquire);
    s.memory = memorySuite.load(std::memory_order_acquire);
    s.message = messageSuite.load(std::memory_order_acquire);
    return s;
}

}  // namespace vesk::ports
