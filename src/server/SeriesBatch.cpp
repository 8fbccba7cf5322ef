/*
 * Works out what storing a batch of posts would do, without touching the store. The posts are
 * taken in order against copies of the rooms and known contents, and both copies are updated after
 * each stored post, so a later post is judged by what the earlier ones left.
 */
#include "SeriesBatch.h"

#include <set>

// The set both drops repeats and sorts: posts for B, A, B give A, B.
std::vector<std::string> roomsOf(const std::vector<SeriesPost> &posts) {
    std::set<std::string> codes;
    for (const SeriesPost &post : posts) codes.insert(post.code);
    return {codes.begin(), codes.end()};
}

SeriesBatch planSeries(const std::vector<SeriesPost> &posts,
                       const std::map<std::string, RoomBefore> &rooms,
                       const std::map<std::pair<std::string, std::string>, std::string> &known) {
    SeriesBatch batch;
    std::map<std::string, RoomBefore> now = rooms;  // as each post leaves it
    std::map<std::pair<std::string, std::string>, std::string> contents = known;
    std::map<std::string, SeriesBatch::RoomAfter> changed;
    for (std::size_t k = 0; k < posts.size(); ++k) {
        const SeriesPost &post = posts[k];
        const auto room = now.find(post.code);
        // With lastSeriesAtMs at 1000, a limit of 1000 still finds the room and 1001 does not.
        if (room == now.end() || room->second.lastSeriesAtMs < post.expiredBeforeMs) {
            batch.outcomes.push_back(Added::NoRoom);
            continue;
        }
        std::string content = canonicalJson(post.stored.series);
        const auto key = std::make_pair(post.code, post.stored.series.id);
        const auto stored = contents.find(key);
        // Tested before closed and full, so a series posted again is still recognised in a room
        // that takes no more.
        if (stored != contents.end()) {
            batch.outcomes.push_back(stored->second == content ? Added::AlreadyStored
                                                               : Added::OtherContent);
            continue;
        }
        RoomBefore &state = room->second;
        if (!state.open) {
            batch.outcomes.push_back(Added::Closed);
            continue;
        }
        // With maxSeries 5 and a count of 4, the first new post is stored and the second is Full.
        if (state.seriesCount >= post.maxSeries) {
            batch.outcomes.push_back(Added::Full);
            continue;
        }
        ++state.seriesCount;
        state.lastSeriesAtMs = post.stored.receivedAtMs;
        SeriesBatch::RoomAfter &after = changed[post.code];
        after.code = post.code;
        ++after.added;
        after.lastSeriesAtMs = post.stored.receivedAtMs;
        // Copied here before the next line moves it away.
        contents.emplace(key, content);
        batch.inserts.push_back({k, ++state.lastSequence, std::move(content)});
        batch.outcomes.push_back(Added::Stored);
    }
    for (auto &entry : changed) batch.rooms.push_back(std::move(entry.second));
    return batch;
}
