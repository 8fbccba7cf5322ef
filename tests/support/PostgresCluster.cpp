#include "PostgresCluster.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const std::string bin = "/usr/lib/postgresql/15/bin/";

// Runs `words` as the cluster's user, waits for it and throws unless it succeeds.
void runAs(const std::vector<std::string> &words) {
    std::vector<std::string> all;
    if (geteuid() == 0) all = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char *> argv;
    argv.reserve(all.size() + 1);
    for (std::string &word : all) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Quiet: what initdb and pg_ctl say goes to the cluster's log, or nowhere.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        // Nothing else of the caller's: a postmaster that inherits a benchmark's thousands of
        // sockets finds too few file descriptors left to start.
        close_range(3, ~0u, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string &word : all) line += word + " ";
        throw std::runtime_error("failed: " + line);
    }
}

}  // namespace

bool PostgresCluster::installed() {
    return access((bin + "initdb").c_str(), X_OK) == 0;
}

PostgresCluster::PostgresCluster(bool durable) {
    char pattern[] = "/tmp/meadow-pg-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
    folder_ = pattern;
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (nobody == nullptr || chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("cannot give " + folder_ + " to nobody");
    }
    const std::string data = folder_ + "/data";
    runAs({bin + "initdb", "--pgdata=" + data, "--username=meadow", "--auth=trust",
           "--encoding=UTF8", "--no-sync", "--no-instructions"});
    // No TCP at all: a socket in the folder, which only the cluster's user and root reach.
    std::ofstream conf(data + "/postgresql.conf", std::ios::app);
    conf << "listen_addresses = ''\nunix_socket_directories = '" << folder_ << "'\nport = 5432\n";
    if (!durable) conf << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
    conf.close();
    startWatchdog();
    runAs({bin + "pg_ctl", "--pgdata=" + data, "--log=" + folder_ + "/log", "--wait", "--silent",
           "start"});
}

PostgresCluster::~PostgresCluster() {
    // The watchdog sees the pipe close and stops and removes the cluster; waited for, so that it
    // is gone when this returns.
    close(watchdogPipe_);
    waitpid(watchdog_, nullptr, 0);
}

void PostgresCluster::startWatchdog() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    watchdog_ = fork();
    if (watchdog_ < 0) throw std::runtime_error("fork failed");
    if (watchdog_ == 0) {
        // Waits until the test process closes its end, as it does when it ends in any way, a
        // crash or SIGKILL included, so that no cluster outlives its test.
        close(ends[1]);
        char byte;
        while (read(ends[0], &byte, 1) != 0) continue;
        try {
            runAs({bin + "pg_ctl", "--pgdata=" + folder_ + "/data", "--mode=immediate", "--wait",
                   "--silent", "stop"});
        } catch (const std::exception &) {
            // Removed all the same.
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        _exit(0);
    }
    close(ends[0]);
    watchdogPipe_ = ends[1];
}

void PostgresCluster::restart() {
    try {
        runAs({bin + "pg_ctl", "--pgdata=" + folder_ + "/data", "--log=" + folder_ + "/log",
               "--mode=fast", "--wait", "--silent", "restart"});
    } catch (const std::runtime_error &fault) {
        // What PostgreSQL said of it, before the watchdog removes the folder.
        std::ifstream log(folder_ + "/log");
        const std::string told((std::istreambuf_iterator<char>(log)), {});
        throw std::runtime_error(std::string(fault.what()) + "\n" +
                                 told.substr(told.size() > 3000 ? told.size() - 3000 : 0));
    }
}

std::string PostgresCluster::url(const std::string &database) const {
    return "postgresql:///" + database + "?host=" + folder_ + "&port=5432&user=meadow";
}

std::string PostgresCluster::newDatabase() {
    const std::string name = "meadow_" + std::to_string(++databases_);
    PGconn *db = PQconnectdb(url("postgres").c_str());
    bool made = PQstatus(db) == CONNECTION_OK;
    if (made) {
        PGresult *result = PQexec(db, ("CREATE DATABASE " + name).c_str());
        made = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    const std::string reason = PQerrorMessage(db);
    PQfinish(db);
    if (!made) throw std::runtime_error("no test database: " + reason);
    return url(name);
}

PostgresCluster &PostgresCluster::shared() {
    // Made at the first use and stopped when the process ends.
    static PostgresCluster cluster;
    return cluster;
}
