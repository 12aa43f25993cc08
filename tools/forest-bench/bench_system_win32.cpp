/*
 * Windows side of bench_system.h: paths and arguments pass between UTF-8 and UTF-16 through
 * wide_from_utf8 and utf8_from_wide, times come from FILETIME values, memory from the process
 * counters and a walk of every heap, and a child is started with CreateProcessW and waited for.
 */
#include "bench_system.h"

#include "base/wide_text_win32.h"

#include <cstdio>
#include <random>

#include <windows.h>
#include <psapi.h>

namespace {

// A FILETIME counts 100-nanosecond units in two 32-bit halves; 10,000,000 of them make one second.
double seconds_of(const FILETIME& t) {
    return double((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
}

// One argument on a command line as the C runtime's parser reads it back:
// quoted when it holds a space, a tab or a quote, or is empty; a quote and
// the backslashes before a quote or the closing quote doubled.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

PROCESS_MEMORY_COUNTERS memory_counters() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

}  // namespace

std::string own_executable(const char* argv0) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    // The buffer doubles from MAX_PATH while the path fills it (260, 520, ... up to 33280
    // characters); still full then, or 0 on failure, gives argv0.
    while ((length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()))) >= path.size() &&
           path.size() < 32768)
        path.resize(path.size() * 2);
    if (length == 0 || length >= path.size()) return argv0;
    path.resize(length);
    return utf8_from_wide(path);
}

int run_program(const std::vector<std::string>& args) {
    std::wstring command, program;
    for (const std::string& arg : args) {
        std::wstring wide;
        // An argument that is not valid UTF-8 gives -1 before anything starts.
        if (!wide_from_utf8(arg, &wide)) return -1;
        if (program.empty()) program = wide;
        command += (command.empty() ? L"" : L" ") + quoted(wide);
    }
    std::fflush(nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // The program is named apart from the command line, so no search path is used; CreateProcessW
    // may write into the command buffer, hence &command[0], and inherited standard handles let the
    // child write to this process's streams.
    if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child))
        return -1;
    // Only the process handle is needed for the wait.
    CloseHandle(child.hThread);
    DWORD status = 0;
    const bool ended = WaitForSingleObject(child.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    return ended ? static_cast<int>(status) : -1;
}

std::string new_temporary_file(const char* stem) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return "";
    std::random_device random;
    // Up to 100 random eight-hex-digit suffixes, such as stem-0a1b2c3d, until one names no
    // existing file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[16];
        std::snprintf(unique, sizeof unique, "-%08x", static_cast<unsigned>(random()));
        std::wstring tail;
        wide_from_utf8(std::string(stem) + unique, &tail);
        const std::wstring path = folder + tail;
        // CREATE_NEW: made here, or not at all.
        const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        CloseHandle(h);
        return utf8_from_wide(path);
    }
    return "";
}

double process_cpu_seconds() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    return seconds_of(kernel) + seconds_of(user);
}

double seconds_since_process_start() {
    FILETIME created, ended, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return -1;
    GetSystemTimePreciseAsFileTime(&now);
    // Both are FILETIME dates, so their difference is the process's age.
    return seconds_of(now) - seconds_of(created);
}

double resident_mib() { return memory_counters().WorkingSetSize / (1024.0 * 1024.0); }

double peak_resident_mib() { return memory_counters().PeakWorkingSetSize / (1024.0 * 1024.0); }

// The busy blocks of every heap of the process: the C runtime's (msvcrt
// has one of its own, or uses the process's) and the libraries'.
double heap_in_use_mib() {
    std::vector<HANDLE> heaps(64);
    DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    // GetProcessHeaps returns the full count even when the buffer is smaller; the second call gets
    // 16 spare slots for heaps made in between, and the loop keeps within the buffer either way.
    if (count > heaps.size()) {
        heaps.resize(count + 16);
        count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    }
    double bytes = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        // Locked so other threads cannot change the heap mid-walk; the zeroed entry starts the
        // walk at its first block.
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return bytes / (1024.0 * 1024.0);
}
