// The test host's own rules: each fault a plug-in can commit is recorded, in words, and only faults are
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include "host_objects.h"
#include "ofxMemory.h"
#include "ofxMessage.h"
#include "ofxMultiThread.h"

namespace vesk::ofxtest {
namespace {

template <class Suite>
const Suite& suite(const char* name, int version) {
    const void* s = fetchSuite(hostProperties().handle(), name, version);
    if (s == nullptr) throw std::runtime_error(std::string("the host offers no ") + name);
    return *static_cast<const Suite*>(s);
}

const OfxPropertySuiteV1& props() { return suite<OfxPropertySuiteV1>(kOfxPropertySuite, 1); }
const OfxImageEffectSuiteV1& effects() { return suite<OfxImageEffectSuiteV1>(kOfxImageEffectSuite, 1); }
const OfxMemorySuiteV1& memory() { return suite<OfxMemorySuiteV1>(kOfxMemorySuite, 1); }
const OfxMessageSuiteV2& messages() { return suite<OfxMessageSuiteV2>(kOfxMessageSuite, 2); }

// The ledger is the process's: each test starts and ends with it empty.
class HostRulesTest : public ::testing::Test {
protected:
    void SetUp() override { ledger().clearRecords(); }
    void TearDown() override { ledger().clearRecords(); }
};

// One call a plug-in might make, its status, and the words the ledger must
// then hold (none: the call is no fault).
struct Call {
    const char* name;
    std::function<OfxStatus()> call;
    OfxStatus status;
    const char* recorded;
};

TEST_F(HostRulesTest, EachFaultyCallIsRecordedInWordsAndEachGoodOneIsNot) {
    const OfxPropertySetHandle host = hostProperties().handle();
    PropertySet growing("a set the plug-in may write");
    growing.addStrings("OfxImageEffectPropSupportedContexts", {}, 0, Access::PluginWrites);
    growing.addDoubles("OfxImageEffectPropRegionOfDefinition", {0, 0, 0, 0}, 4, Access::PluginWrites);
    int i = 0;
    int four[4] = {};
    char* text = nullptr;
    void* pointer = nullptr;
    int notASet = 0;
    const auto bogus = reinterpret_cast<OfxPropertySetHandle>(&notASet);
    const Call calls[] = {
        {"an int read of an int", [&] { return props().propGetInt(host, kOfxImageEffectHostPropIsBackground, 0, &i); },
         kOfxStatOK, nullptr},
        {"an int read of a string",
         [&] { return props().propGetInt(host, kOfxPropName, 0, &i); }, kOfxStatErrValue,
         "propGetInt(\"OfxPropName\") on the host: the property is a string"},
        {"a read past the last value", [&] { return props().propGetInt(host, kOfxPropAPIVersion, 2, &i); },
         kOfxStatErrBadIndex, "index 2 of 2 values"},
        {"a read of more values than there are", [&] { return props().propGetIntN(host, kOfxPropAPIVersion, 3, four); },
         kOfxStatErrBadIndex, "3 values asked for, 2 there"},
        {"a read of a name the set does not have",
         [&] { return props().propGetString(host, "OfxImageEffectPropNoSuchThing", 0, &text); }, kOfxStatErrUnknown,
         "no such property on this set"},
        {"a probe of what only GPU hosts have",
         [&] { return props().propGetPointer(host, "OfxImageEffectPropCudaStream", 0, &pointer); },
         kOfxStatErrUnknown, nullptr},
        {"a write to the host's own description",
         [&] { return props().propSetInt(host, kOfxImageEffectHostPropIsBackground, 0, 0); }, kOfxStatErrValue,
         "the plug-in may only read this property here"},
        {"a write of the wrong type",
         [&] { return props().propSetInt(growing.handle(), "OfxImageEffectPropSupportedContexts", 0, 1); },
         kOfxStatErrValue, "the property is a string"},
        {"a list grown by one value",
         [&] { return props().propSetString(growing.handle(), "OfxImageEffectPropSupportedContexts", 0, "a"); },
         kOfxStatOK, nullptr},
        {"a list grown with a gap",
         [&] { return props().propSetString(growing.handle(), "OfxImageEffectPropSupportedContexts", 2, "c"); },
         kOfxStatErrBadIndex, "growing one at a time"},
        {"a write past a fixed dimension",
         [&] { return props().propSetDouble(growing.handle(), "OfxImageEffectPropRegionOfDefinition", 4, 1.0); },
         kOfxStatErrBadIndex, "index 4 of 4 values"},
        {"a handle that is no property set", [&] { return props().propGetInt(bogus, kOfxPropName, 0, &i); },
         kOfxStatErrBadHandle, "on a handle that is not a live property set"},
        {"a handle that is no image effect",
         [&] {
             OfxPropertySetHandle p = nullptr;
             return effects().getPropertySet(reinterpret_cast<OfxImageEffectHandle>(&notASet), &p);
         },
         kOfxStatErrBadHandle, "getPropertySet given a handle that is not a live image effect"},
        {"a release of what is no image", [&] { return effects().clipReleaseImage(bogus); }, kOfxStatErrBadHandle,
         "clipReleaseImage of a handle that is not a live image"},
        {"a free of memory never allocated", [&] { return memory().memoryFree(&notASet); }, kOfxStatErrBadHandle,
         "memoryFree of a block that is not live"},
        {"a message with its text as the argument",
         [&] { return messages().message(nullptr, kOfxMessageError, "", "%s", "50% done"); }, kOfxStatOK, nullptr},
        {"a message with its text as the format",
         [&] { return messages().message(nullptr, kOfxMessageError, "", "50% done"); }, kOfxStatOK,
         "with the format \"50% done\": text is passed as the argument of \"%s\", never as the format"},
        {"a message of no type of the standard's",
         [&] { return messages().message(nullptr, "OfxMessageShout", "", "%s", "hey"); }, kOfxStatErrValue,
         "of type \"OfxMessageShout\", which is none of the standard's"},
        {"a suite at a version the host does not offer",
         [&] { return fetchSuite(host, kOfxPropertySuite, 2) == nullptr ? kOfxStatOK : kOfxStatFailed; }, kOfxStatOK,
         "a version of the suite this host does not offer"},
        {"an optional suite the host does not have",
         [&] { return fetchSuite(host, "OfxProgressSuite", 1) == nullptr ? kOfxStatOK : kOfxStatFailed; }, kOfxStatOK,
         nullptr},
        {"an action's status of no meaning",
         [&] {
             checkActionEnd(kOfxImageEffectActionRender, nullptr, 99);
             return kOfxStatOK;
         },
         kOfxStatOK, "returned 99, which is none of the standard's status codes"},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        ledger().clearRecords();
        EXPECT_EQ(c.call(), c.status);
        const std::vector<std::string> recorded = ledger().violations();
        if (c.recorded == nullptr) {
            EXPECT_TRUE(recorded.empty()) << recorded.front();
        } else {
            ASSERT_EQ(recorded.size(), 1u);
            EXPECT_NE(recorded.front().find(c.recorded), std::string::npos) << recorded.front();
        }
    }
    // A message is kept as sent, conversions and all, never read as a format;
    // an optional suite looked for is noted apart from the faults.
    ledger().clearRecords();
    messages().message(nullptr, kOfxMessageError, "", "50% done");
    fetchSuite(host, "OfxProgressSuite", 1);
    EXPECT_EQ(ledger().errors(), (std::vector<std::string>{"50% done"}));
    EXPECT_EQ(ledger().unknownSuites(), (std::vector<std::string>{"OfxProgressSuite version 1"}));
}

TEST_F(HostRulesTest, AnImageReleasedTwiceOrKeptPastItsActionIsAFault) {
    Effect effect(Stage::Instance, "a test effect");
    effect.clips.push_back(std::make_unique<Clip>(effect, kOfxImageEffectSimpleSourceClipName, effect.what));
    Clip& clip = *effect.clips.back();
    makeClipInstanceProperties(clip.props);
    clip.props.setString(kOfxImageEffectPropPixelDepth, kOfxBitDepthFloat);
    clip.props.setString(kOfxImageEffectPropComponents, kOfxImageComponentRGBA);
    clip.picture = Picture(3, 2);
    const OfxPropertySetHandle first = effect.keep(inputImage(effect, clip, clip.layerPixels()))->props.handle();
    effect.keep(inputImage(effect, clip, clip.layerPixels()));
    EXPECT_EQ(ledger().liveImages.load(), 2);

    EXPECT_EQ(effects().clipReleaseImage(first), kOfxStatOK);
    EXPECT_TRUE(ledger().violations().empty());
    EXPECT_EQ(effects().clipReleaseImage(first), kOfxStatErrBadHandle);
    ASSERT_EQ(ledger().violations().size(), 1u);
    EXPECT_NE(ledger().violations().front().find("released already"), std::string::npos);

    ledger().clearRecords();
    checkActionEnd(kOfxImageEffectActionRender, &effect, kOfxStatOK);
    ASSERT_EQ(ledger().violations().size(), 1u);
    EXPECT_NE(ledger().violations().front().find("ended holding 1 image(s) it never released"), std::string::npos)
        << ledger().violations().front();
    EXPECT_EQ(ledger().liveImages.load(), 0) << "the host lets go of what the plug-in forgot";
}

TEST_F(HostRulesTest, MemoryIsCountedUntilFreedAndRefusedWhenTheTestSays) {
    const uint64_t first = ledger().nextBlock();
    void* block = nullptr;
    ASSERT_EQ(memory().memoryAlloc(nullptr, 100, &block), kOfxStatOK);
    ASSERT_NE(block, nullptr);
    const std::vector<std::string> live = ledger().liveBlocksSince(first);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NE(live.front().find("100 bytes from the memory suite"), std::string::npos) << live.front();
    EXPECT_EQ(memory().memoryFree(block), kOfxStatOK);
    EXPECT_TRUE(ledger().liveBlocksSince(first).empty());

    ledger().refuseMemory = true;
    block = &block;
    EXPECT_EQ(memory().memoryAlloc(nullptr, 100, &block), kOfxStatErrMemory);
    EXPECT_EQ(block, nullptr);
    OfxImageMemoryHandle image = nullptr;
    EXPECT_EQ(effects().imageMemoryAlloc(nullptr, 100, &image), kOfxStatErrMemory);
    ledger().refuseMemory = false;
    EXPECT_TRUE(ledger().liveBlocksSince(first).empty());
    EXPECT_TRUE(ledger().violations().empty());
}

// The plug-in renders on its own pool and never calls this suite; a host
// offers it all the same, so it has to work.
TEST_F(HostRulesTest, TheMultiThreadSuiteRunsEveryIndexOnItsOwnThreadAndItsMutexesCount) {
    const auto& threads = suite<OfxMultiThreadSuiteV1>(kOfxMultiThreadSuite, 1);
    struct Seen {
        std::mutex lock;
        std::set<unsigned> indices;
        std::atomic<int> spawned{0};
    } seen;
    auto work = [](unsigned int index, unsigned int count, void* arg) {
        auto* s = static_cast<Seen*>(arg);
        unsigned int mine = 99;
        suite<OfxMultiThreadSuiteV1>(kOfxMultiThreadSuite, 1).multiThreadIndex(&mine);
        if (mine == index && count == 3) {
            const std::lock_guard<std::mutex> lock(s->lock);
            s->indices.insert(index);
        }
        s->spawned += suite<OfxMultiThreadSuiteV1>(kOfxMultiThreadSuite, 1).multiThreadIsSpawnedThread();
    };
    ASSERT_EQ(threads.multiThread(work, 3, &seen), kOfxStatOK);
    EXPECT_EQ(seen.indices, (std::set<unsigned>{0, 1, 2}));
    EXPECT_EQ(seen.spawned.load(), 3);
    EXPECT_EQ(threads.multiThreadIsSpawnedThread(), 0);
    unsigned int cpus = 0;
    EXPECT_EQ(threads.multiThreadNumCPUs(&cpus), kOfxStatOK);
    EXPECT_GE(cpus, 1u);

    OfxMutexHandle mutex = nullptr;
    ASSERT_EQ(threads.mutexCreate(&mutex, 1), kOfxStatOK);
    EXPECT_EQ(threads.mutexTryLock(mutex), kOfxStatOK) << "the owner may lock again";
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = threads.mutexTryLock(mutex) == kOfxStatOK; }).join();
    EXPECT_FALSE(otherGotIt);
    EXPECT_EQ(threads.mutexUnLock(mutex), kOfxStatOK);
    EXPECT_EQ(threads.mutexUnLock(mutex), kOfxStatOK);
    std::thread([&] {
        otherGotIt = threads.mutexTryLock(mutex) == kOfxStatOK;
        if (otherGotIt) threads.mutexUnLock(mutex);
    }).join();
    EXPECT_TRUE(otherGotIt);
    EXPECT_EQ(threads.mutexDestroy(mutex), kOfxStatOK);
    EXPECT_TRUE(ledger().violations().empty());
}

}  // namespace
}  // namespace vesk::ofxtest
