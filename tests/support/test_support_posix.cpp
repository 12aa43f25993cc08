// The test helpers that start processes, on POSIX systems.
#include "test_support.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// Starts, waits for and kills child processes for the tests, and runs shell commands.
// spawn_process returns in the parent at once, with -1 when fork fails. The child reports setup
// failures only through its exit status: 126 when chdir or opening a file fails, 127 when execv
// fails. wait_for_exit and kill_process both reap the child through waitpid.
int spawn_process(const std::vector<std::string>& argv, const std::string& cwd,
                  const std::vector<std::string>& environment, const std::string& out_path,
                  const std::string& err_path) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Child.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& entry : environment) {
        const size_t eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        // An entry with no '=' or an empty value unsets the name, so "NAME" and "NAME=" both
        // remove it.
        const std::string value = eq == std::string::npos ? "" : entry.substr(eq + 1);
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be the program's path, absolute or relative to
    // cwd.
    execv(args[0], args.data());
    _exit(127);
}

bool wait_for_exit(int pid, double timeout, int* exit_status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // A child ended by a signal gives false even though it has now been reaped.
            if (!WIFEXITED(status)) return false;
            *exit_status = WEXITSTATUS(status);
            return true;
        }
        // r < 0 means there is no such child to wait for, so it stops at once rather than polling
        // until the timeout.
        if (r < 0 || std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void kill_process(int pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
}

int run_shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // -1 when the shell did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
