/*
 * Keeps watchers under their room's code and passes events on to those still alive. Adding,
 * publishing and counting prune the room's expired entries first, so a closed connection takes up
 * no place. Calls must come one at a time, since no lock is taken.
 */
#include "Hub.h"

#include <algorithm>

void Hub::prune(const std::string &code) {
    const auto found = watchers_.find(code);
    if (found == watchers_.end()) return;
    auto &list = found->second;
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const auto &weak) { return weak.expired(); }),
        list.end());
    if (list.empty()) watchers_.erase(found);
}

bool Hub::add(const std::string &code, const std::shared_ptr<Watcher> &watcher, int most) {
    prune(code);
    // Looked up after prune(), which may have erased the entry.
    auto &list = watchers_[code];
    if (int(list.size()) >= most) return false;
    list.push_back(watcher);
    return true;
}

void Hub::publish(const std::string &code, const std::string &event) {
    prune(code);
    const auto found = watchers_.find(code);
    if (found == watchers_.end()) return;
    // A copy: a watcher may end, and so leave the list, while it is told.
    const auto list = found->second;
    for (const auto &weak : list)
        if (const auto watcher = weak.lock()) watcher->deliver(event);
}

void Hub::endRoom(const std::string &code) {
    const auto found = watchers_.find(code);
    if (found == watchers_.end()) return;
    // Taken out of the map before anyone is told, so a watcher that calls back into the hub from
    // end() finds the room gone.
    const auto list = std::move(found->second);
    watchers_.erase(found);
    for (const auto &weak : list)
        if (const auto watcher = weak.lock()) watcher->end();
}

int Hub::count(const std::string &code) {
    prune(code);
    const auto found = watchers_.find(code);
    return found == watchers_.end() ? 0 : int(found->second.size());
}
