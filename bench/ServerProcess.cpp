/*
 * Runs a server program as a child process and reads its figures from /proc. start() forks it and
 * reads its standard output until the line with its address gives the port, which later starts ask
 * for again. kill() and stop() send their signals and leave the waiting to reap(), which resets
 * pid_; a pid_ above 0 therefore means a child not yet reaped. The figures are found by pid_, so
 * they have to be read before the child is ended.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

ServerProcess::ServerProcess(std::vector<std::string> prefix, std::string program,
                             std::vector<std::string> arguments, std::string log)
    : prefix_(std::move(prefix)),
      program_(std::move(program)),
      arguments_(std::move(arguments)),
      log_(std::move(log)) {}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) kill();
}

void ServerProcess::start() {
    if (pid_ > 0) throw std::runtime_error("the server runs already");
    std::vector<std::string> words = prefix_;
    words.push_back(program_);
    words.emplace_back("--listen");
    // Port 0 at the first start lets the system choose a free one; afterwards port_ holds the
    // number read from the output.
    words.push_back("127.0.0.1:" + std::to_string(port_));
    words.insert(words.end(), arguments_.begin(), arguments_.end());
    // Built before the fork, so the child only has to pass it on. The pointers lead into `words`,
    // which must not change from here on.
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int ends[2];
    // Close-on-exec applies to these two descriptors only; the copy that dup2 makes as standard
    // output stays open in the server.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(ends[1], STDOUT_FILENO);
        const int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) dup2(log, STDERR_FILENO);
        // None of this program's sockets: a server killed must not leave its clients' connections
        // held open by the next one.
        close_range(3, ~0u, 0);
        // Gone with the benchmark, however it ends (a crash, a timeout's SIGKILL).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's copy of the write end closed, a child that dies early shows as end of file
    // at once, not after the 30 s.
    close(ends[1]);
    if (output_ >= 0) close(output_);
    output_ = ends[0];
    // "Meadow is served at http://127.0.0.1:PORT/ ...", read within 30 s.
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (said.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        // The time left is tested first, because poll takes a negative timeout as no limit.
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) break;
        char chunk[256];
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got <= 0) break;
        said.append(chunk, std::size_t(got));
    }
    std::smatch found;
    if (!std::regex_search(said, found, std::regex(R"(http://127\.0\.0\.1:(\d+)/)"))) {
        kill();
        std::ifstream log(log_);
        const std::string told((std::istreambuf_iterator<char>(log)), {});
        throw std::runtime_error("meadow-server did not start: " + said +
                                 told.substr(told.size() > 2000 ? told.size() - 2000 : 0));
    }
    port_ = static_cast<unsigned short>(std::stoi(found[1]));
}

void ServerProcess::reap(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // waitpid returns 0 while the child still runs, so this looks every 10 ms. Past the deadline
    // comes SIGKILL, and then a blocking wait, so no zombie remains.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        usleep(10000);
    }
    // Makes a further kill() or stop() do nothing and lets start() run again.
    pid_ = -1;
}

void ServerProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reap(10);
}

void ServerProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    reap(10);
}

long ServerProcess::statusKb(const std::string &field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    // The colon keeps a field from matching a longer name that begins with it; std::stol skips the
    // blanks before the number and stops at " kB".
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

double ServerProcess::cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), {});
    // After the command's ")": state is the 1st field, utime the 12th and stime the 13th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int k = 1; k <= 13 && fields >> field; ++k)
        if (k >= 12) ticks += std::stod(field);
    // /proc counts in clock ticks: at 100 a second, 250 ticks are 2.5 s.
    return ticks / double(sysconf(_SC_CLK_TCK));
}
