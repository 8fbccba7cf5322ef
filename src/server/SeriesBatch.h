#ifndef MEADOW_SERVER_SERIESBATCH_H
#define MEADOW_SERVER_SERIESBATCH_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Store.h"

// A room as a batch of series finds it, its row locked.
struct RoomBefore {
    bool open = true;
    std::int64_t seriesCount = 0;
    std::int64_t lastSequence = 0;  // the highest place given in it, 0 for none
    std::int64_t lastSeriesAtMs = 0;
};

// What a batch of series does to the store, worked out before any of it is written, so that
// each store writes a batch with as few statements as it likes.
struct SeriesBatch {
    struct Insert {
        std::size_t post;       // its index in the posts
        std::int64_t sequence;  // its place in its room
        std::string content;    // canonicalJson of its series
    };
    struct RoomAfter {
        std::string code;
        std::int64_t added = 0;           // series stored in it
        std::int64_t lastSeriesAtMs = 0;  // the last one's arrival
    };
    std::vector<Added> outcomes;   // one a post, in order
    std::vector<Insert> inserts;   // the series stored, in order
    std::vector<RoomAfter> rooms;  // the rooms they went to, in code order
};

// The rooms the posts name, each once, in code order: the order every batch locks them in, so
// that two servers' batches never wait for each other.
std::vector<std::string> roomsOf(const std::vector<SeriesPost> &posts);

// Each post's outcome as if stored one after another: `rooms` holds the rooms there are, by
// code, and `known` the content of the series they hold already, by room and id (only those of
// the posts' ids need be there).
SeriesBatch planSeries(const std::vector<SeriesPost> &posts,
                       const std::map<std::string, RoomBefore> &rooms,
                       const std::map<std::pair<std::string, std::string>, std::string> &known);

#endif
