/*
 * Keeps the total and the counts by address in step, provided each successful opens is matched by
 * one closes.
 */
#include "ConnectionCounts.h"

bool ConnectionCounts::opens(const std::string &address) {
    const auto found = byAddress_.find(address);
    const int from = found == byAddress_.end() ? 0 : found->second;
    if (open_ >= most_ || from >= mostPerAddress_) return false;
    ++open_;
    ++byAddress_[address];
    return true;
}

void ConnectionCounts::closes(const std::string &address) {
    --open_;
    const auto found = byAddress_.find(address);
    // At zero the entry goes, so the map holds only addresses with connections open.
    if (found != byAddress_.end() && --found->second <= 0) byAddress_.erase(found);
}
