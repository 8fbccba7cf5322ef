// Floods of input during trials and pauses. The game takes one event per frame, so an event
// waits one frame for each event ahead of it in SDL's queue, and SDL drops what is pushed while
// its queue is full; nothing else may change.
#include <string>
#include <vector>

#include "SeriesFixture.h"

namespace {

using InputFloodTest = SeriesFixture;

// Events that neither react nor quit, in trials and pauses alike.
const SDL_Event kIgnored[] = {
    mouseMotion(160, 120), keyUp(SDLK_SPACE),    joyAxis(0, -32768), keyDown(SDLK_a),
    keyDown(SDLK_RETURN),  keyDown(SDLK_LSHIFT), joyButtonDown(0),   joyButtonDown(8),
    joyButtonDown(12),     joyButtonUp(10),      mouseButtonDown(1), mouseButtonUp(1),
};
constexpr size_t kIgnoredKinds = sizeof kIgnored / sizeof kIgnored[0];

struct Flood {
    int pushed = 0;  // SDL_PushEvent calls
    int taken = 0;   // calls that found room
    size_t next = 0;

    void push(int count) {
        for (int i = 0; i < count; ++i) {
            SDL_Event event = kIgnored[next++ % kIgnoredKinds];
            ++pushed;
            taken += SDL_PushEvent(&event) == 0;
        }
    }
};

// Events the empty queue takes before it refuses one, measured and drained again: SDL 1.2 keeps
// one of its 128 slots free, the SDL 1.2 layer over SDL 2 fills all 128.
int queueRoom() {
    int room = 0;
    SDL_Event event = kIgnored[0];
    while (room < 100000 && SDL_PushEvent(&event) == 0) ++room;
    SDL_Event taken;
    while (SDL_PollEvent(&taken)) {
    }
    return room;
}

// One trial's press: when, with what, and what the queue did with it.
struct Press {
    int delay;  // ms after the trial's start (false start) or after the release; -1: none
    bool beforeRelease;
    SDL_Event event;
    bool pushed = false;
    int ahead = 0;  // events queued before it
};

struct FloodCase {
    const char *name;
    int perFrame;        // ignored events pushed in every frame of trials and pauses
    int burst;           // ignored events pushed right before each press
    bool burstFromRoom;  // burst counts places left free: the queue's room less burst
};

void PrintTo(const FloodCase &c, std::ostream *out) {
    *out << c.name;
}

class SeriesFloodTest : public SeriesFixture, public ::testing::WithParamInterface<FloodCase> {};

// Four trials and their pauses, each press timed by the rule: its delay plus one frame (1 ms) per
// event ahead of it in the queue; a press that finds the queue full is lost, and the sheep
// escapes.
TEST_P(SeriesFloodTest, ResultsChangeOnlyByTheFramesAPressWaitsInTheQueue) {
    const FloodCase &c = GetParam();
    newGameAt(0);
    const int burst = c.burstFromRoom ? queueRoom() - c.burst : c.burst;
    std::vector<Press> presses = {
        {100, true, keyDown(SDLK_SPACE)},
        {150, false, keyDown(SDLK_SPACE)},
        {80, false, joyButtonDown(11)},
        {60, false, joyButtonDown(10)},
    };
    Flood flood;
    size_t trial = 0;
    Uint32 trialStart = 0;
    bool inTrial = false;
    everyFlip([&] {
        flood.push(c.perFrame);
        if (!inTrial) return;
        Press &press = presses[trial];
        if (press.delay < 0) return;
        const bool released = herd().target() != nullptr;
        const Uint32 from = press.beforeRelease ? trialStart : game->releaseTime;
        if ((press.beforeRelease || released) && clock().now() == from + press.delay) {
            flood.push(burst);
            press.ahead = queuedEvents();
            SDL_Event event = press.event;
            press.pushed = SDL_PushEvent(&event) == 0;
        }
    });

    herd().reset();
    int reactions = 0, escapes = 0;
    for (trial = 0; trial < presses.size(); ++trial) {
        const Press &press = presses[trial];
        const size_t drawsBefore = RandSeam::instance().calls();
        trialStart = clock().now();
        inTrial = true;
        const TrialResult result = game->runTrial();
        inTrial = false;
        // The trial's first draw is its wait; the release comes at the first reading past it.
        const Uint32 threshold = RandSeam::instance().values()[drawsBefore] % 1500 + 1600;
        TrialResult expected = EscapeTime;
        if (press.pushed && press.beforeRelease) expected = FalseStartTime;
        if (press.pushed && !press.beforeRelease) expected = press.delay + press.ahead;
        reactions += expected != EscapeTime && expected != FalseStartTime;
        escapes += expected == EscapeTime;
        EXPECT_EQ(result, expected) << "trial " << trial + 1 << ": press pushed " << press.pushed
                                    << " behind " << press.ahead;
        if (expected != FalseStartTime) {
            // Released at the first reading past the threshold, shown one 1 ms frame later.
            EXPECT_EQ(game->releaseTime - trialStart, threshold + 2) << "trial " << trial + 1;
        }
        EXPECT_EQ(herd().target(), nullptr) << "trial " << trial + 1;

        const Uint32 pauseStart = clock().now();
        EXPECT_EQ(game->pauseAfterTrial(result == FalseStartTime), 0);
        EXPECT_EQ(clock().now() - pauseStart, Game::pauseLength + 1) << "pause " << trial + 1;
    }
    EXPECT_EQ(sheepIn(Sleeping), reactions);
    EXPECT_EQ(sheepIn(Escaped), escapes);
    if (c.perFrame > 1) {
        EXPECT_LT(flood.taken, flood.pushed) << "the queue never filled";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Floods, SeriesFloodTest,
    ::testing::Values(FloodCase{"none", 0, 0, false},
                      // every press waits a frame
                      FloodCase{"one_each_frame", 1, 0, false},
                      // the press takes the queue's last place
                      FloodCase{"burst_leaving_one_place_before_each_press", 0, 1, true},
                      // the queue is full: presses are lost
                      FloodCase{"burst_filling_the_queue_before_each_press", 0, 0, true},
                      // the queue fills in the first frame and stays full
                      FloodCase{"200_each_frame", 200, 0, false}),
    [](const ::testing::TestParamInfo<FloodCase> &info) { return info.param.name; });

TEST_F(InputFloodTest, QuitWaitsItsTurnBehindAFloodAndIsLostOnlyToAFullQueue) {
    struct Case {
        bool inPause;
        int ahead;  // ignored events pushed just before the quit
    };
    const int room = queueRoom();
    ASSERT_GT(room, 60);
    const Case cases[] = {{false, 0}, {false, 60}, {false, room - 1}, {false, room},
                          {true, 0},  {true, 60},  {true, room - 1},  {true, room}};
    for (const Case &c : cases) {
        newGameAt(0);
        Flood flood;
        bool quitPushed = false;
        const Uint32 quitAt = 500;  // before the earliest release and inside a pause
        everyFlip([&] {
            if (clock().now() != quitAt) return;
            flood.push(c.ahead);
            SDL_Event quit = quitEvent();
            quitPushed = SDL_PushEvent(&quit) == 0;
        });
        TrialResult result;
        if (c.inPause) {
            result = game->pauseAfterTrial(false);
        } else {
            scriptThreshold(3099);
            result = game->runTrial();
        }
        const char *where = c.inPause ? "pause" : "trial";
        if (c.ahead < room) {
            EXPECT_TRUE(quitPushed) << where << ", " << c.ahead << " ahead";
            EXPECT_EQ(result, QuitCode) << where << ", " << c.ahead << " ahead";
            EXPECT_EQ(clock().now(), quitAt + c.ahead) << where << ", " << c.ahead << " ahead";
        } else {
            // SDL refused the quit: the pause runs out, the sheep escapes.
            EXPECT_FALSE(quitPushed) << where;
            EXPECT_EQ(result, c.inPause ? 0 : EscapeTime) << where;
        }
    }
}

}  // namespace
