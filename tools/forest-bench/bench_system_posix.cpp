/*
 * Linux side of bench_system.h: figures come from /proc/self (status, stat, exe), POSIX clocks and
 * glibc's mallinfo2, and a child program is started with fork and execv and waited for.
 */
#include "bench_system.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// A line of /proc/self/status, such as "VmRSS:", in MiB.
double status_mib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    // Lines read like "VmRSS:   12345 kB"; atol skips the blanks after the key and stops at " kB",
    // so that line gives 12345 / 1024, about 12.06 MiB, and a missing key gives 0.
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1) / 1024.0;
    return 0;
}

}  // namespace

std::string own_executable(const char* argv0) {
    char self[4096];
    // readlink writes no terminating zero, so the string is built from the count n; failure falls
    // back to argv0.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, size_t(n)) : std::string(argv0);
}

int run_program(const std::vector<std::string>& args) {
    // Flushes every stdio stream before fork, so output still buffered here is not copied into the
    // child and written twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails: _exit skips exit handlers and the copied buffers, and the
        // parent sees exit status 127.
        _exit(127);
    }
    int status = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string new_temporary_file(const char* stem) {
    std::string name = std::string("/tmp/") + stem + "-XXXXXX";
    const int fd = mkstemp(&name[0]);
    if (fd < 0) return "";
    close(fd);
    return name;
}

double process_cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double seconds_since_process_start() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks, so fields are counted from the last ')';
    // skipping ") " starts at field 3, and field 22 is the start time in clock ticks since boot,
    // the count CLOCK_BOOTTIME also starts from.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long start_ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) start_ticks = std::stoull(field);
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec * 1e-9 - double(start_ticks) / sysconf(_SC_CLK_TCK);
}

double resident_mib() { return status_mib("VmRSS:"); }

double peak_resident_mib() { return status_mib("VmHWM:"); }

double heap_in_use_mib() {
    const struct mallinfo2 m = mallinfo2();
    // Bytes in use in the arenas plus the blocks obtained by mmap.
    return (double(m.uordblks) + double(m.hblkhd)) / (1024.0 * 1024.0);
}
