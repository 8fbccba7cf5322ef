/*
 * Runs a program as a child process with its output caught, and makes throwaway copies of the data
 * folder for such runs. The parent reads two pipes until both end or the deadline passes, then
 * reaps the child. Trouble before the child exists comes back as text in the errors with status
 * -1, while the copying throws.
 */
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

extern char **environ;

ProcessResult runProcess(const std::string &program, const std::vector<std::string> &environment,
                         const std::string &directory, int seconds) {
    ProcessResult result;
    int out[2], err[2];
    if (pipe(out) != 0) {
        result.errors = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    if (pipe(err) != 0) {
        result.errors = std::string("pipe: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return result;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        result.errors = std::string("fork: ") + std::strerror(errno);
        for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
        return result;
    }
    // In the child, a folder that cannot be entered or a program that cannot be started ends as
    // status 127. _exit skips the exit handlers and buffers copied from the parent.
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        if (chdir(directory.c_str()) != 0) _exit(127);
        // putenv keeps the pointer instead of copying; the strings live in the child's memory
        // until execl passes them on.
        for (const std::string &entry : environment) putenv(const_cast<char *>(entry.c_str()));
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // The parent's write ends must go, or the pipes would never report their end and the loop
    // would run to the deadline.
    close(out[1]);
    close(err[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Both pipes are watched together: a child blocked on a full error pipe would never finish the
    // output being waited for.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.output, &result.errors};
    int openPipes = 2;
    while (openPipes > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        // Waits at most a second at a time; a timeout or an interrupted poll just goes back to the
        // deadline check.
        if (poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000))) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                // End of file or a failed read retires the pipe; poll skips an entry with a
                // negative descriptor.
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string copyOfData(const std::vector<std::string> &leaveOut) {
    namespace fs = std::filesystem;
    // A writable array, because mkdtemp puts the folder's real name over the X's. Removing the
    // folder is left to the caller.
    char pattern[] = "/tmp/meadow-data-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp ") + pattern + ": " + std::strerror(errno));
    }
    std::string folder = pattern;
    for (const auto &entry : fs::directory_iterator(MEADOW_DATA_DIR)) {
        std::string name = entry.path().filename().string();
        if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
        fs::copy_file(entry.path(), fs::path(folder) / name);
    }
    return folder;
}
