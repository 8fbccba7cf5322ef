#ifndef MEADOW_TESTS_SUPPORT_POSTGRESCLUSTER_H
#define MEADOW_TESTS_SUPPORT_POSTGRESCLUSTER_H

#include <string>

// A PostgreSQL 15 of the test's (or the benchmark's) own: initdb in a temporary folder, run by an
// unprivileged user (nobody, when the test runs as root, as postgres refuses root), reachable only
// on a Unix socket in that folder; stopped and removed when the object goes, or by a watchdog
// process when the test process ends without it (a crash, a timeout's SIGKILL).
class PostgresCluster {
  public:
    // Tests run without flushing to disk (fsync, synchronous_commit and full_page_writes off);
    // `durable` keeps PostgreSQL's own settings, as a benchmark beside SQLite needs.
    explicit PostgresCluster(bool durable = false);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    // A new empty database on the cluster, as a --database URL.
    std::string newDatabase();

    // Stops PostgreSQL, closing every connection, and starts it again.
    void restart();

    // The cluster of this test process, started at the first call.
    static PostgresCluster &shared();

    // Whether PostgreSQL 15's programs are installed (postgresql-15).
    static bool installed();

  private:
    void startWatchdog();

    std::string folder_;
    int watchdog_ = -1;      // the process that stops the cluster once this one ends
    int watchdogPipe_ = -1;  // its pipe's end, held open while this process lives
    std::string url(const std::string &database) const;
    int databases_ = 0;
};

#endif
