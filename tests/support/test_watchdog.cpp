// A watchdog in every test program, so that a hang costs a minute and says
// where it was. A test still running VESK_TEST_WATCHDOG_SECONDS after it
// started (60 unless set; 0 turns the watchdog off), or a program still
// running that long after its last test, prints what it was doing (the test,
// the last failure the test reported) and the call stack of every thread of
// the process, then ends the process with exit code 124, as timeout(1) does.
// CTest's own per-test timeout stays above it, as a last resort that says
// nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#include <psapi.h>
#include <winternl.h>

#include <map>
#include <vector>
#else
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32

// One frame of a stopped thread: the module it lies in and its offset there.
struct Frame {
    HMODULE module = nullptr;
    uintptr_t address = 0;
};

// Walks a thread's stack by the unwind tables of the modules it runs through.
// Only reads memory while the thread is suspended: no allocation, no lock the
// thread could be holding.
int walkStack(HANDLE thread, uintptr_t* pcs, int capacity) {
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    if (!GetThreadContext(thread, &context)) return 0;
    int n = 0;
    while (n < capacity && context.Rip != 0) {
        pcs[n++] = context.Rip;
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
        if (function == nullptr) {
            // A leaf function: the return address is on top of the stack.
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisher = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData, &establisher,
                         nullptr);
    }
    return n;
}

// The module an address lies in, from the memory map alone: the usual
// lookups (GetModuleHandleExW, GetModuleFileNameW) take the loader lock,
// which a test hung inside LoadLibrary or a DllMain holds for good.
HMODULE moduleAt(uintptr_t address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0 || info.Type != MEM_IMAGE)
        return nullptr;
    return static_cast<HMODULE>(info.AllocationBase);
}

// The name of the file a module was mapped from, also without the loader lock.
std::wstring mappedPath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetMappedFileNameW(GetCurrentProcess(), module, path, MAX_PATH);
    return std::wstring(path, n);
}

// The loader lock's entry points, found when the watchdog starts:
// GetProcAddress itself takes the lock.
struct LoaderLockApi {
    using Lock = LONG(NTAPI*)(ULONG flags, ULONG* disposition, ULONG_PTR* cookie);
    using Unlock = LONG(NTAPI*)(ULONG flags, ULONG_PTR cookie);
    Lock lock = nullptr;
    Unlock unlock = nullptr;
    const RTL_CRITICAL_SECTION* section = nullptr;

    void resolve() {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll == nullptr) return;
        lock = reinterpret_cast<Lock>(reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrLockLoaderLock")));
        unlock = reinterpret_cast<Unlock>(reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrUnlockLoaderLock")));
        // The lock's address sits at 0x110 in the 64-bit process environment block.
        using QueryProcess = LONG(NTAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
        const auto query =
            reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")));
        PROCESS_BASIC_INFORMATION basic{};
        if (query != nullptr &&
            query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
            basic.PebBaseAddress != nullptr) {
            section = *reinterpret_cast<const RTL_CRITICAL_SECTION* const*>(
                reinterpret_cast<const uint8_t*>(basic.PebBaseAddress) + 0x110);
        }
    }

    // The thread holding the lock; 0 when free or unknown.
    DWORD owner() const {
        return section != nullptr ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(section->OwningThread)) : 0;
    }
};

LoaderLockApi& loaderLockApi() {
    static LoaderLockApi* const shared = new LoaderLockApi;
    return *shared;
}

// The loader lock, taken if it comes free within the patience given, and
// handed back at the end of the scope.
class LoaderLockGuard {
public:
    explicit LoaderLockGuard(std::chrono::milliseconds patience) {
        const LoaderLockApi& api = loaderLockApi();
        if (api.lock == nullptr || api.unlock == nullptr) return;
        constexpr ULONG kTryOnly = 2, kAcquired = 1;
        const auto giveUp = Clock::now() + patience;
        for (;;) {
            ULONG disposition = 0;
            if (api.lock(kTryOnly, &disposition, &cookie_) == 0 && disposition == kAcquired) {
                held_ = true;
                return;
            }
            if (Clock::now() >= giveUp) return;
            Sleep(20);
        }
    }
    ~LoaderLockGuard() {
        if (held_) loaderLockApi().unlock(0, cookie_);
    }
    LoaderLockGuard(const LoaderLockGuard&) = delete;
    LoaderLockGuard& operator=(const LoaderLockGuard&) = delete;

    bool held() const { return held_; }

private:
    ULONG_PTR cookie_ = 0;
    bool held_ = false;
};

std::wstring modulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, n);
}

std::string baseName(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return std::string(name.begin(), name.end());
}

// The offset of an address inside the module's .text section, which is what
// addr2line -j .text takes; nothing when the address lies elsewhere.
std::optional<uintptr_t> textOffset(HMODULE module, uintptr_t address) {
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    const uintptr_t rva = address - reinterpret_cast<uintptr_t>(base);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (std::strncmp(reinterpret_cast<const char*>(section->Name), ".text", 8) == 0 &&
            rva >= section->VirtualAddress && rva < section->VirtualAddress + section->Misc.VirtualSize)
            return rva - section->VirtualAddress;
    }
    return std::nullopt;
}

// Function, file and line of each frame in the test program and the module
// under test, from their debug information: Wine runs the cross toolchain's
// addr2line, a Unix program, for it. Frames of Windows' own DLLs stay as
// module+offset.
std::map<uintptr_t, std::string> symbolise(const std::vector<Frame>& frames) {
    std::map<uintptr_t, std::string> names;
    using UnixPath = char*(CDECL*)(const wchar_t*);
    const auto unixPath = reinterpret_cast<UnixPath>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixPath == nullptr) return names;
    std::map<HMODULE, std::vector<std::pair<uintptr_t, uintptr_t>>> byModule;  // address, .text offset
    for (const Frame& f : frames) {
        if (f.module == nullptr) continue;
        const std::wstring path = modulePath(f.module);
        if (path.find(L"\\windows\\") != std::wstring::npos || path.find(L"\\Windows\\") != std::wstring::npos)
            continue;
        if (const auto offset = textOffset(f.module, f.address)) byModule[f.module].push_back({f.address, *offset});
    }
    wchar_t tempDirectory[MAX_PATH] = {}, tempFile[MAX_PATH] = {};
    if (GetTempPathW(MAX_PATH, tempDirectory) == 0 || GetTempFileNameW(tempDirectory, L"wdg", 0, tempFile) == 0)
        return names;
    char* output = unixPath(tempFile);
    for (const auto& [module, addresses] : byModule) {
        char* image = unixPath(modulePath(module).c_str());
        if (image == nullptr || output == nullptr) continue;
        std::string command =
            std::string("/bin/sh -c \"x86_64-w64-mingw32-addr2line -f -C -p -e '") + image + "' -j .text";
        for (const auto& [address, offset] : addresses) {
            char hex[32];
            std::snprintf(hex, sizeof hex, " 0x%llx", static_cast<unsigned long long>(offset));
            command += hex;
        }
        // Written aside and renamed when complete: Wine cannot wait for a
        // Unix program, so the file's arrival is the sign it has finished.
        command += std::string(" > '") + output + "' 2>/dev/null; mv '" + output + "' '" + output + ".done'\"";
        HeapFree(GetProcessHeap(), 0, image);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA("/bin/sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            continue;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        const std::wstring done = std::wstring(tempFile) + L".done";
        for (int i = 0; i < 200 && GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
        if (FILE* in = _wfopen(done.c_str(), L"r")) {
            char line[1024];
            for (const auto& [address, offset] : addresses) {
                if (std::fgets(line, sizeof line, in) == nullptr) break;
                std::string text(line);
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
                names[address] = text;
            }
            std::fclose(in);
        }
        DeleteFileW(done.c_str());
    }
    if (output != nullptr) HeapFree(GetProcessHeap(), 0, output);
    DeleteFileW(tempFile);
    return names;
}

void printThreads() {
    // While the watchdog holds the loader lock, no thread it stops can be
    // holding it; naming modules by their files and symbolising need it too.
    const LoaderLockGuard loader(std::chrono::seconds(2));
    const bool locked = loader.held();
    if (!locked) {
        std::fprintf(stderr,
                     "watchdog: thread %lu holds the loader lock; modules are named by their mappings and frames "
                     "are not symbolised\n",
                     static_cast<unsigned long>(loaderLockApi().owner()));
    }
    const DWORD self = GetCurrentThreadId();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    std::vector<std::pair<DWORD, std::vector<Frame>>> threads;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == self) continue;
        const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE,
                                         entry.th32ThreadID);
        if (thread == nullptr) continue;
        uintptr_t pcs[64];
        int n = 0;
        if (SuspendThread(thread) != DWORD(-1)) {
            n = walkStack(thread, pcs, 64);
            ResumeThread(thread);
        }
        CloseHandle(thread);
        std::vector<Frame> frames;
        for (int i = 0; i < n; ++i) {
            // A return address points after its call: look up the call itself.
            const uintptr_t address = i == 0 ? pcs[i] : pcs[i] - 1;
            frames.push_back({moduleAt(address), address});
        }
        threads.emplace_back(entry.th32ThreadID, std::move(frames));
    }
    CloseHandle(snapshot);

    std::vector<Frame> all;
    for (const auto& [id, frames] : threads) all.insert(all.end(), frames.begin(), frames.end());
    const std::map<uintptr_t, std::string> names = locked ? symbolise(all) : std::map<uintptr_t, std::string>{};
    for (const auto& [id, frames] : threads) {
        std::fprintf(stderr, "watchdog: thread %lu\n", static_cast<unsigned long>(id));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            const std::string module =
                f.module == nullptr ? "?" : baseName(locked ? modulePath(f.module) : mappedPath(f.module));
            const auto offset = f.address - reinterpret_cast<uintptr_t>(f.module);
            const auto name = names.find(f.address);
            std::fprintf(stderr, "  #%zu %s+0x%llx %s\n", i, module.c_str(), static_cast<unsigned long long>(offset),
                         name != names.end() ? name->second.c_str() : "");
        }
    }
}

[[noreturn]] void endProcess() {
    std::fflush(stderr);
    std::fflush(stdout);
    // Not ExitProcess: the hang may be in what ExitProcess would run.
    TerminateProcess(GetCurrentProcess(), 124);
    std::abort();
}

#else

// gdb, attached from a child process, prints every thread's stack.
void printThreads() {
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(getpid());
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(2, 1);
        const char* argv[] = {"gdb", "-nx", "-batch", "-p", pid.c_str(), "-ex", "thread apply all bt", nullptr};
        execvp("gdb", const_cast<char* const*>(argv));
        const char message[] = "watchdog: no gdb, so no thread stacks\n";
        (void)!write(2, message, sizeof message - 1);
        _exit(127);
    }
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
}

[[noreturn]] void endProcess() {
    std::fflush(stderr);
    std::fflush(stdout);
    // Not exit(): the hang may be in what exit() would run.
    _exit(124);
}

#endif

// What the watchdog waits for, shared with its thread. Never destroyed: the
// thread may outlive every static object of the program.
struct Watch {
    std::mutex lock;
    std::condition_variable changed;
    std::string activity;  // what is running now
    std::string lastFailure;
    std::optional<Clock::time_point> deadline;
    std::chrono::seconds limit{60};
    bool started = false;
    bool running = false;  // its thread has started, and so needs the loader lock no more

    void arm(std::string what) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            activity = std::move(what);
            lastFailure.clear();
            deadline = Clock::now() + limit;
        }
        changed.notify_all();
    }
    void disarm() {
        {
            const std::lock_guard<std::mutex> guard(lock);
            deadline.reset();
        }
        changed.notify_all();
    }

    [[noreturn]] void run() {
        std::unique_lock<std::mutex> guard(lock);
        running = true;
        changed.notify_all();
        for (;;) {
            if (!deadline) {
                changed.wait(guard);
            } else if (changed.wait_until(guard, *deadline) == std::cv_status::timeout && deadline &&
                       Clock::now() >= *deadline) {
                break;
            }
        }
        std::fprintf(stderr, "\nwatchdog: %s has run for more than %lld s; the process is ended.\n", activity.c_str(),
                     static_cast<long long>(limit.count()));
        if (!lastFailure.empty()) std::fprintf(stderr, "watchdog: its last failure: %s\n", lastFailure.c_str());
        std::fprintf(stderr, "watchdog: the threads of the process:\n");
        guard.unlock();
        printThreads();
        endProcess();
    }
};

Watch& watch() {
    static Watch* const shared = new Watch;
    return *shared;
}

class WatchdogListener : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        Watch& w = watch();
        const char* setting = std::getenv("VESK_TEST_WATCHDOG_SECONDS");
        if (setting != nullptr && *setting != 0) w.limit = std::chrono::seconds(std::atoll(setting));
        if (w.limit.count() <= 0 || w.started) return;
        w.started = true;
#ifdef _WIN32
        loaderLockApi().resolve();
#endif
        std::thread([&w] { w.run(); }).detach();
        // A new thread attaches to every loaded DLL before it runs, under the
        // loader lock: a first test that hangs while loading a DLL would
        // otherwise keep the watchdog from ever starting.
        std::unique_lock<std::mutex> guard(w.lock);
        w.changed.wait(guard, [&w] { return w.running; });
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        watch().arm(std::string("test ") + test.test_suite_name() + "." + test.name());
    }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) return;
        Watch& w = watch();
        const std::lock_guard<std::mutex> guard(w.lock);
        w.lastFailure = std::string(result.file_name() != nullptr ? result.file_name() : "?") + ":" +
                        std::to_string(result.line_number()) + ": " + result.summary();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { watch().disarm(); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        watch().arm("the program's exit after its last test");
    }
};

// Registered before main: gtest_main's tests then run under the watchdog.
[[maybe_unused]] const bool watchdogRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener);
    return true;
}();

}  // namespace
}  // namespace vesk
