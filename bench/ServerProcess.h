#ifndef MEADOW_BENCH_SERVERPROCESS_H
#define MEADOW_BENCH_SERVERPROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

// meadow-server as a child process on 127.0.0.1: started, killed with SIGKILL and started again on
// the same port, as a crash and a restart by systemd would. Its standard error goes to `log`.
class ServerProcess {
  public:
    // `prefix` runs before the program (taskset -c 0,1, say); `arguments` are meadow-server's but
    // --listen, which this class sets.
    ServerProcess(std::vector<std::string> prefix, std::string program,
                  std::vector<std::string> arguments, std::string log);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts it and waits (at most 30 s) until it says it listens; throws when it does not. The
    // first start takes any free port, later ones the same.
    void start();
    // SIGKILL, and waits for it to end.
    void kill();
    // SIGTERM, and waits (at most 10 s, then SIGKILL).
    void stop();

    unsigned short port() const { return port_; }
    pid_t pid() const { return pid_; }
    // A line of /proc/PID/status (VmRSS, VmHWM) in kB, or -1.
    long statusKb(const std::string &field) const;
    // Processor time it has taken, user and system, in seconds.
    double cpuSeconds() const;

  private:
    void reap(int seconds);

    std::vector<std::string> prefix_;
    std::string program_;
    std::vector<std::string> arguments_;
    std::string log_;
    unsigned short port_ = 0;
    pid_t pid_ = -1;
    int output_ = -1;  // the read end of its standard output, held so that it never writes to none
};

#endif
