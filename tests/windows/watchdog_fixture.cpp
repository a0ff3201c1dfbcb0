// Tests that hang on purpose, for checking what the test watchdog prints.
// Disabled, so they run only when asked for by name (tests/windows/CMakeLists.txt).
#include <gtest/gtest.h>
#include <windows.h>

namespace vesk {
namespace {

// A loop, not a tail call, so that the test's own frame stays on the stack.
TEST(WatchdogFixture, DISABLED_HangsInTheTestBody) {
    for (;;) Sleep(INFINITE);
}

// As a test stuck in LoadLibrary or a DllMain does: the watchdog must not
// wait for the lock itself.
TEST(WatchdogFixture, DISABLED_HangsHoldingTheLoaderLock) {
    using LockLoaderLock = LONG(NTAPI*)(ULONG flags, ULONG * disposition, ULONG_PTR * cookie);
    const auto lock = reinterpret_cast<LockLoaderLock>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrLockLoaderLock")));
    ASSERT_NE(lock, nullptr);
    ULONG_PTR cookie = 0;
    ASSERT_EQ(lock(0, nullptr, &cookie), 0);
    for (;;) Sleep(INFINITE);
}

}  // namespace
}  // namespace vesk
