#ifndef MEADOW_SERVER_HUB_H
#define MEADOW_SERVER_HUB_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Someone watching a room's event stream.
class Watcher {
  public:
    virtual ~Watcher() = default;
    // One event's text, ready to send.
    virtual void deliver(const std::string &event) = 0;
    // The room is gone: the stream ends.
    virtual void end() = 0;
};

// The rooms' watchers, by room code. Holds them weakly: a watcher whose connection has closed
// is dropped at the next event.
class Hub {
  public:
    // False when the room has `most` watchers already.
    bool add(const std::string &code, const std::shared_ptr<Watcher> &watcher, int most);
    void publish(const std::string &code, const std::string &event);
    void endRoom(const std::string &code);
    // Watchers still open on `code`.
    int count(const std::string &code);

  private:
    void prune(const std::string &code);
    std::map<std::string, std::vector<std::weak_ptr<Watcher>>> watchers_;
};

#endif
