#ifndef MEADOW_SERVER_CONNECTIONCOUNTS_H
#define MEADOW_SERVER_CONNECTIONCOUNTS_H

#include <map>
#include <string>

// The connections open at once, in all and by client address, so that a flood of connections
// from one address leaves room for everyone else's. Shared by the server and its sessions, which
// may outlive it by a moment while the io_context goes.
class ConnectionCounts {
  public:
    ConnectionCounts(int most, int mostPerAddress) : most_(most), mostPerAddress_(mostPerAddress) {}

    // Counts a connection from `address` in; false, and nothing counted, when there are too many.
    bool opens(const std::string &address);
    void closes(const std::string &address);

  private:
    int most_, mostPerAddress_;
    int open_ = 0;
    std::map<std::string, int> byAddress_;
};

#endif
