// How exactly the game measures a reaction. Trials of the real Game::runTrial run on the real
// clock; a second thread presses react at a known delay after the flip that first shows the
// running sheep, and the game's result is compared with that delay.
//
//   reaction_timing [--trials N] [--press push|xdotool|observer]
//
// push: the press is an SDL_PushEvent into the game's queue (any video driver, dummy by default).
// xdotool: the press is "key space" written to a running `xdotool -`, which sends it through the
// X server (XTEST) to the game's window; run under X with SDL_VIDEODRIVER=x11.
// observer: what the player sees. reaction_observer (ReactionObserver.cpp, beside this program)
// watches the window in the X server, finds the first picture there with the running sheep and
// sends Space through XTEST the trial's delay later; the result is compared with the time from
// that picture to the key sent. Under X with SDL_VIDEODRIVER=x11.
//
// reaction_timing_paced is the same program with the game's display pace set by
// MEADOW_BENCH_PACING_MS (PacedDisplay.cpp) in place of the display's.
//
// The program also counts the bleats the herd asks for and the mixer starts during the trials.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_syswm.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Events.h"
#include "FlipHook.h"
#include "Game.h"
#include "PollSeam.h"
#include "RealFunction.h"

namespace {

using bench::nowNs;

Game *game = nullptr;

// What the game's thread and the presser share about the trial in progress.
std::atomic<std::int64_t> pressDeadline{0};  // ns; 0 = nothing to press
std::atomic<std::int64_t> pressSentAt{0};    // ns, taken just before the press is sent
std::atomic<bool> stopPresser{false};
int xdotoolInput = -1;            // the pipe into `xdotool -`; -1 = press with SDL_PushEvent
std::FILE *toObserver = nullptr;  // reaction_observer's standard input and output
std::FILE *fromObserver = nullptr;

// Seen by the game's thread only, from its flips and event polls.
struct Probe {
    std::int64_t delayNs = 0;      // wanted from showing the sheep to the press
    std::int64_t lastFlip = 0;     // previous flip's return
    std::int64_t releaseFlip = 0;  // the flip after which the game read the release time
    std::int64_t shownAt = 0;      // return of the flip that first showed the running sheep
    std::int64_t takenAt = 0;      // the game's SDL_PollEvent returned the press
    long releaseWallUs = 0;        // microseconds within the wall-clock second, as SDL reads it
    long takenWallUs = 0;
    std::int64_t lastPoll = 0;        // the game's previous poll of its queue
    std::int64_t longestPollGap = 0;  // between two polls from the sheep's flip to the press
    bool shown = false;
    bool letEscape = false;
} probe;

std::vector<double> frameMs;  // flip to flip during the trials
bool inTrial = false;
long framesDrawn = 0;            // during the trials: each frame polls the queue once, shown or not
double grazingSheepSeconds = 0;  // summed over frames: how much bleat chance there was
long bleatsRequested = 0;
long bleatsStarted = 0;

// SDL_GetTicks is gettimeofday less SDL's start, in ms, with the difference of the microsecond
// fields divided on its own: while the wall clock's microseconds are below those of the start the
// negative part is truncated up, and the reading is 1 ms ahead of the elapsed time.
long wallMicros() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long>(now.tv_usec);
}

// The microseconds of SDL's start, found from the one tick a second that lasts 2 ms: it begins
// 999 us before them. Four seconds of ticks, and the value most of them agree on; -1 when fewer
// than two agree (the thread was held up in each second, say).
long findSdlStartMicros() {
    std::vector<long> found;
    Uint32 last = SDL_GetTicks();
    std::int64_t lastChange = nowNs();
    long lastChangeUs = wallMicros();
    const std::int64_t end = lastChange + 4200000000LL;
    for (std::int64_t now = lastChange; now < end; now = nowNs()) {
        const long us = wallMicros();
        const Uint32 ticks = SDL_GetTicks();
        if (ticks == last) continue;
        const std::int64_t lasted = now - lastChange;
        if (ticks == last + 1 && lasted > 1950000 && lasted < 2050000) {
            found.push_back((lastChangeUs + 999) % 1000000);
        }
        last = ticks;
        lastChange = now;
        lastChangeUs = us;
    }
    long best = -1;
    std::size_t bestAgreeing = 1;
    for (long candidate : found) {
        std::size_t agreeing = 0;
        for (long other : found) agreeing += std::abs(candidate - other) <= 20;
        if (agreeing > bestAgreeing) {
            best = candidate;
            bestAgreeing = agreeing;
        }
    }
    return best;
}

bool tickAhead(long wallUs, long startUs) {
    return wallUs < startUs;
}

int eatingSheep() {
    int n = 0;
    for (const std::unique_ptr<Sheep> &s : game->herd->sheep) n += s->state() == Eating;
    return n;
}

void onFlip(std::int64_t at) {
    if (probe.lastFlip != 0) {
        const double ms = bench::msBetween(probe.lastFlip, at);
        frameMs.push_back(ms);
        grazingSheepSeconds += eatingSheep() * ms / 1000.0;
    }
    Sheep *runner = game->herd->target();
    if (runner != nullptr && !probe.shown) {
        // Released after the previous flip, drawn for the first time by this one.
        probe.shown = true;
        probe.shownAt = at;
        // The game reads the release time as this flip returns.
        probe.releaseFlip = at;
        probe.releaseWallUs = wallMicros();
        pressDeadline.store(at + probe.delayNs);
    }
    if (runner != nullptr && !probe.letEscape) {
        // A sheep leaves the screen about 0.3 s after it starts; presses come up to 0.4 s after,
        // so it is sent back to the left edge with its speed. The clock and the release time are
        // not touched.
        if (runner->runningSprite->x > 230.0f) runner->runningSprite->x -= 200.0f;
        // A press that never arrives (no keyboard focus, say) must not hold the trial forever.
        if (at - probe.shownAt > 3000000000LL) probe.letEscape = true;
    }
    probe.lastFlip = at;
}

void sendPress() {
    pressSentAt.store(nowNs());
    if (xdotoolInput >= 0) {
        static const char command[] = "key space\n";
        if (write(xdotoolInput, command, sizeof command - 1) < 0) std::perror("xdotool");
        return;
    }
    SDL_Event press = keyDown(SDLK_SPACE);
    SDL_PushEvent(&press);
}

// Sleeps to within 2 ms of the deadline, then spins: a sleeping thread may wake late by a good
// fraction of a millisecond, a spinning one does not.
void presser() {
    while (!stopPresser.load()) {
        const std::int64_t deadline = pressDeadline.load();
        if (deadline == 0) {
            bench::sleepUntil(nowNs() + 500000);
            continue;
        }
        bench::waitUntilExactly(deadline);
        sendPress();
        pressDeadline.store(0);
    }
}

// Every poll of the game's queue (PollSeam.h), with the event it took, if any.
void onPoll(const SDL_Event *taken) {
    framesDrawn += inTrial;
    if (inTrial && probe.shown && probe.takenAt == 0) {
        const std::int64_t now = nowNs();
        if (probe.lastPoll != 0)
            probe.longestPollGap = std::max(probe.longestPollGap, now - probe.lastPoll);
        probe.lastPoll = now;
    }
    if (taken != nullptr && taken->type == SDL_KEYDOWN && taken->key.keysym.sym == SDLK_SPACE &&
        probe.takenAt == 0) {
        probe.takenAt = nowNs();
        probe.takenWallUs = wallMicros();
    }
}

}  // namespace

// Mix_PlayChannel is a macro for this.
extern "C" int Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks) {
    static const auto real = realFunction<decltype(&Mix_PlayChannelTimed)>("Mix_PlayChannelTimed");
    const int played = real(channel, chunk, loops, ticks);
    ++bleatsRequested;
    if (played >= 0) ++bleatsStarted;
    return played;
}

namespace {

pid_t startXdotool(Uint32 window) {
    char program[] = "xdotool";
    char script[] = "-";
    char *argv[] = {program, script, nullptr};
    const pid_t pid = bench::spawnWithPipe(program, argv, 0, &xdotoolInput);
    // No window manager under Xvfb: the game's window takes the keyboard focus from us.
    const std::string focus = "windowfocus --sync " + std::to_string(window) + "\n";
    if (write(xdotoolInput, focus.c_str(), focus.size()) < 0) std::perror("xdotool");
    SDL_Delay(1000);
    return pid;
}

SDL_SysWMinfo windowInfo() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0) {
        std::puts("no window information: presses through X need the x11 video driver");
        std::exit(1);
    }
    return info;
}

Uint32 gameWindow() {
    const SDL_SysWMinfo info = windowInfo();
    // SDL 1.2 draws in a child of the window it hands to the window manager; the SDL 1.2 layer over
    // SDL 2 has the one window and leaves wmwindow 0, which xdotool would take for no window.
    const Window window =
        info.info.x11.wmwindow != 0 ? info.info.x11.wmwindow : info.info.x11.window;
    return static_cast<Uint32>(window);
}

// Starts reaction_observer from this program's folder and waits until it watches the window.
pid_t startObserver() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) std::exit(1);
    std::string program(self, static_cast<std::size_t>(length));
    program = program.substr(0, program.rfind('/') + 1) + "reaction_observer";
    char *argv[] = {program.data(), nullptr};
    int in = -1, out = -1;
    const pid_t pid = bench::spawnWithPipes(program.c_str(), argv, &in, &out);
    toObserver = fdopen(in, "w");
    fromObserver = fdopen(out, "r");
    // Damage is watched where SDL draws, the keyboard focus goes to the window the window
    // manager would focus.
    const SDL_SysWMinfo info = windowInfo();
    std::fprintf(toObserver, "window %lu %lu\n", static_cast<unsigned long>(info.info.x11.window),
                 static_cast<unsigned long>(gameWindow()));
    std::fflush(toObserver);
    char line[64];
    if (std::fgets(line, sizeof line, fromObserver) == nullptr ||
        std::strcmp(line, "ready\n") != 0) {
        std::puts("reaction_observer did not start");
        std::exit(1);
    }
    return pid;
}

// What the observer saw of one trial: false when it never found the running sheep.
struct Seen {
    std::int64_t onset = 0;   // the picture with the running sheep reached the X server
    std::int64_t sent = 0;    // Space sent through XTEST
    std::int64_t window = 0;  // the onset's uncertainty
    long grabs = 0;
    std::int64_t delivered = 0;  // the server's key event reached the observer; 0: not seen
};

void announceTrial(int index, std::int64_t start, std::int64_t delayNs) {
    std::fprintf(toObserver, "trial %d %lld %lld\n", index, static_cast<long long>(start),
                 static_cast<long long>(delayNs));
    std::fflush(toObserver);
}

bool trialSeen(Seen *seen) {
    char line[256];
    long long onset = 0, sent = 0, window = 0, delivered = 0;
    if (std::fgets(line, sizeof line, fromObserver) == nullptr) {
        std::puts("reaction_observer ended");
        std::exit(1);
    }
    if (std::sscanf(line, "seen %lld %lld %lld %ld %lld", &onset, &sent, &window, &seen->grabs,
                    &delivered) != 5) {
        return false;
    }
    seen->delivered = delivered;
    seen->onset = onset;
    seen->sent = sent;
    seen->window = window;
    return true;
}

struct Trial {
    double trueMs;            // press sent - sheep shown
    TrialResult result;       // what the game measured
    double releaseToShownMs;  // from the game's release reading to the sheep's first flip
    double pressToTakenMs;
    bool straddles;  // the two readings on either side of a change of SDL's 1 ms step
};

void report(const std::vector<Trial> &trials, int lost, double trialSeconds, const char *press,
            long sdlStartUs) {
    std::vector<double> error, ideal, clockPart, releaseToShown, pressToTaken;
    double minDelay = 1e9, maxDelay = 0;
    for (const Trial &t : trials) {
        error.push_back(t.result - t.trueMs);
        // What a perfect clock would give: from the reading after the release flip to the moment
        // the press was taken from the queue.
        const double perfect = t.releaseToShownMs + t.trueMs + t.pressToTakenMs;
        ideal.push_back(perfect - t.trueMs);
        clockPart.push_back(t.result - perfect);
        releaseToShown.push_back(t.releaseToShownMs);
        pressToTaken.push_back(t.pressToTakenMs);
        minDelay = std::min(minDelay, t.trueMs);
        maxDelay = std::max(maxDelay, t.trueMs);
    }
    const bench::Summary e = bench::summarise(error);
    const bench::Summary frames = bench::summarise(frameMs);
    std::printf("Reaction timing on the %s video driver, presses by %s\n", bench::videoDriver(),
                press);
    std::printf("provider: %s\n", bench::sdlProvider().c_str());
    std::printf("trials measured: %zu (true delays %.1f to %.1f ms), lost: %d\n", trials.size(),
                minDelay, maxDelay, lost);
    std::printf(
        "measured - true: bias (mean) %+.3f ms, spread (sd) %.3f ms, min %+.3f, max %+.3f\n",
        e.mean, e.sd, e.min, e.max);
    std::printf("frame during trials: median %.4f ms, p90 %.4f ms, max %.3f ms (%zu frames)\n",
                frames.median, frames.p90, frames.max, frames.count);
    const bench::Summary r = bench::summarise(releaseToShown);
    const bench::Summary p = bench::summarise(pressToTaken);
    const bench::Summary i = bench::summarise(ideal);
    const bench::Summary c = bench::summarise(clockPart);
    std::printf("  release read to sheep shown (before: one frame): mean %.4f ms, sd %.4f\n",
                r.mean, r.sd);
    std::printf("  press sent to press taken by the game:   mean %.4f ms, sd %.4f, max %.3f\n",
                p.mean, p.sd, p.max);
    std::printf("  with a perfect clock: bias %+.4f ms, sd %.4f\n", i.mean, i.sd);
    std::printf("  the millisecond clock's part: mean %+.3f ms, sd %.3f (two readings: 0.408)\n",
                c.mean, c.sd);
    // The two places where a long frame changes a measurement: the frame from the release to the
    // sheep on the screen, and the wait for the press to be taken. Many times the usual frame
    // means the game's thread was not running: the machine's other work, not the game.
    const double limit = std::max(1.0, 5 * frames.median);
    std::vector<double> calm, same, across;
    for (std::size_t k = 0; k < trials.size(); ++k) {
        if (trials[k].releaseToShownMs > limit || trials[k].pressToTakenMs > limit) continue;
        calm.push_back(error[k]);
        (trials[k].straddles ? across : same).push_back(error[k]);
    }
    const bench::Summary q = bench::summarise(calm);
    std::printf("  trials with neither of those over %.2f ms: %zu, bias %+.3f ms, sd %.3f ms\n",
                limit, q.count, q.mean, q.sd);
    if (sdlStartUs < 0) {
        std::puts("  SDL's start within its second was not found: no split by the clock's step");
    } else {
        const bench::Summary a = bench::summarise(same);
        const bench::Summary b = bench::summarise(across);
        std::printf(
            "  of those, SDL's clock reads 1 ms ahead while the wall clock's microseconds are "
            "below "
            "%ld:\n"
            "    both readings on one side: %zu trials, bias %+.3f ms, sd %.3f ms\n"
            "    readings on either side:   %zu trials, bias %+.3f ms, sd %.3f ms\n",
            sdlStartUs, a.count, a.mean, a.sd, b.count, b.mean, b.sd);
    }
    const double minutes = trialSeconds / 60.0;
    const double expected = grazingSheepSeconds * 62.5 * 3.0 / 6000.0;
    std::printf(
        "bleats in %.2f min of trials: requested %ld (%.1f/min), started %ld (%.1f/min); at the "
        "console's rate for the grazing sheep: %.1f (%.1f/min; 20.6/min with all 11 grazing)\n",
        minutes, bleatsRequested, bleatsRequested / minutes, bleatsStarted, bleatsStarted / minutes,
        expected, expected / minutes);
}

struct SeenTrial {
    double trueMs;  // key sent - picture with the running sheep in the X server
    TrialResult result;
    double onsetAfterFlipMs;  // that picture - return of the game's flip that drew it
    double pressToTakenMs;    // key sent - the game took it from its queue
    double windowMs;          // the onset's uncertainty
    long grabs;
    double pressToDeliveredMs;  // key sent - the server's key event reached the observer; < 0: not
    double longestPollGapMs;    // the game's longest wait between polls from the sheep to the press
};

void reportSeen(const std::vector<SeenTrial> &trials, int lost, double trialSeconds) {
    std::vector<double> error, onsetAfterFlip, pressToTaken, window, grabs, delivered;
    double minDelay = 1e9, maxDelay = 0;
    // Every trial, for summaries pooled over runs (summary.py seen).
    for (const SeenTrial &t : trials) {
        std::printf(
            "seen trial: error %+.3f true %.3f window %.3f server %.3f taken %.3f "
            "after-flip %+.3f poll-gap %.3f\n",
            t.result - t.trueMs, t.trueMs, t.windowMs, t.pressToDeliveredMs, t.pressToTakenMs,
            t.onsetAfterFlipMs, t.longestPollGapMs);
    }
    for (const SeenTrial &t : trials) {
        error.push_back(t.result - t.trueMs);
        onsetAfterFlip.push_back(t.onsetAfterFlipMs);
        pressToTaken.push_back(t.pressToTakenMs);
        window.push_back(t.windowMs);
        grabs.push_back(static_cast<double>(t.grabs));
        if (t.pressToDeliveredMs >= 0) delivered.push_back(t.pressToDeliveredMs);
        minDelay = std::min(minDelay, t.trueMs);
        maxDelay = std::max(maxDelay, t.trueMs);
    }
    const bench::Summary e = bench::summarise(error);
    const bench::Summary frames = bench::summarise(frameMs);
    std::printf("Reaction timing on the %s video driver, seen in the X server, presses by XTEST\n",
                bench::videoDriver());
    std::printf("provider: %s\n", bench::sdlProvider().c_str());
    std::printf("trials measured: %zu (true delays %.1f to %.1f ms), lost: %d\n", trials.size(),
                minDelay, maxDelay, lost);
    std::printf(
        "measured - true: bias (mean) %+.3f ms, spread (sd) %.3f ms, min %+.3f, max %+.3f\n",
        e.mean, e.sd, e.min, e.max);
    std::printf("frame during trials: median %.4f ms, p90 %.4f ms, max %.3f ms (%zu frames)\n",
                frames.median, frames.p90, frames.max, frames.count);
    std::printf("per second of trials: pictures shown %.1f, frames drawn %.1f\n",
                static_cast<double>(frames.count + trials.size() + lost) / trialSeconds,
                static_cast<double>(framesDrawn) / trialSeconds);
    const bench::Summary f = bench::summarise(onsetAfterFlip);
    const bench::Summary p = bench::summarise(pressToTaken);
    const bench::Summary w = bench::summarise(window);
    const bench::Summary g = bench::summarise(grabs);
    std::printf(
        "  picture in the server after the game's flip of it returned: mean %+.3f ms, sd "
        "%.3f, min %+.3f, max %+.3f\n",
        f.mean, f.sd, f.min, f.max);
    const bench::Summary d = bench::summarise(delivered);
    std::printf("  key sent to press taken by the game: mean %.3f ms, sd %.3f, max %.3f\n", p.mean,
                p.sd, p.max);
    std::printf(
        "  key sent to the server's key event (seen by the observer): mean %.3f ms, sd "
        "%.3f, max %.3f (%zu trials)\n",
        d.mean, d.sd, d.max, d.count);
    std::printf(
        "  onset's uncertainty (its damage event to the grab that showed it): mean %.3f "
        "ms, max %.3f; grabs per trial %.0f\n",
        w.mean, w.max, g.mean);
    // The observer's own error is its onset's uncertainty, large only when the machine's other
    // work held it or the server up between the damage event and the grab.
    std::vector<double> sure;
    for (std::size_t k = 0; k < trials.size(); ++k) {
        if (trials[k].windowMs <= 1.0) sure.push_back(error[k]);
    }
    const bench::Summary u = bench::summarise(sure);
    std::printf("  trials with the onset known within 1 ms: %zu, bias %+.3f ms, sd %.3f ms\n",
                u.count, u.mean, u.sd);
}

}  // namespace

int main(int argc, char **argv) {
    int trialCount = 100;
    std::string press = "push";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--trials" && i + 1 < argc) {
            trialCount = std::atoi(argv[++i]);
        } else if (arg == "--press" && i + 1 < argc) {
            press = argv[++i];
        } else {
            std::printf("unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (press != "push" && press != "xdotool" && press != "observer") {
        std::puts("--press is push, xdotool or observer");
        return 2;
    }
    const bool observing = press == "observer";
    bench::chooseDefaultDrivers();
    bench::enterDataFolder();
    SDL_Surface *screen = bench::startLikeTheGame();
    game = new Game(screen);
    pid_t xdotool = -1, observer = -1;
    if (press == "xdotool") xdotool = startXdotool(gameWindow());
    if (observing) observer = startObserver();
    // Only the game's own clock reading is split by SDL's step; the observer's onsets need none.
    const long sdlStartUs = observing ? -1 : findSdlStartMicros();

    // Delays spread evenly over 150 to 400 ms in a shuffled order, each with a random fraction
    // of a millisecond so that presses fall at every phase of the clock's tick. A generator of
    // our own: the game's rand() sequence stays the game's.
    std::mt19937 generator(20240611);
    std::vector<int> order(trialCount);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), generator);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);

    frameMs.reserve(4000000);
    std::thread pressing;
    if (!observing) pressing = std::thread(presser);
    bench::observeFlips(onFlip);
    pollSeam::observeEvents(onPoll);
    std::vector<Trial> trials;
    std::vector<SeenTrial> seenTrials;
    int lost = 0;
    double trialSeconds = 0;
    for (int i = 0; i < trialCount; ++i) {
        // Five trials make a series; the herd grazes again at the start of the next.
        if (i % Game::trialsPerSeries == 0) game->herd->reset();
        const double delayMs = 150.0 + 250.0 * (order[i] + fraction(generator)) / trialCount;
        probe = Probe();
        probe.delayNs = static_cast<std::int64_t>(delayMs * 1e6);
        pressSentAt.store(0);
        const std::int64_t start = nowNs();
        if (observing) announceTrial(i, start, probe.delayNs);
        inTrial = true;
        const TrialResult result = game->runTrial();
        inTrial = false;
        trialSeconds += bench::msBetween(start, nowNs()) / 1000.0;
        probe.lastFlip = 0;  // the gap between trials is no frame
        if (observing) {
            Seen seen;
            if (!trialSeen(&seen) || result == FalseStartTime || result == EscapeTime ||
                result == QuitCode || probe.takenAt == 0 || !probe.shown) {
                std::printf("trial %d: result %d, not a measured reaction%s\n", i + 1, result,
                            seen.onset == 0 ? " (the observer did not see the sheep)" : "");
                ++lost;
                continue;
            }
            seenTrials.push_back(
                {bench::msBetween(seen.onset, seen.sent), result,
                 bench::msBetween(probe.shownAt, seen.onset),
                 bench::msBetween(seen.sent, probe.takenAt), bench::msBetween(0, seen.window),
                 seen.grabs,
                 seen.delivered != 0 ? bench::msBetween(seen.sent, seen.delivered) : -1.0,
                 bench::msBetween(0, probe.longestPollGap)});
            continue;
        }
        const std::int64_t sent = pressSentAt.load();
        if (result == FalseStartTime || result == EscapeTime || result == QuitCode || sent == 0 ||
            probe.takenAt == 0) {
            std::printf("trial %d: result %d, not a measured reaction\n", i + 1, result);
            ++lost;
            continue;
        }
        trials.push_back({bench::msBetween(probe.shownAt, sent), result,
                          bench::msBetween(probe.releaseFlip, probe.shownAt),
                          bench::msBetween(sent, probe.takenAt),
                          sdlStartUs >= 0 && tickAhead(probe.releaseWallUs, sdlStartUs) !=
                                                 tickAhead(probe.takenWallUs, sdlStartUs)});
    }
    bench::observeFlips(nullptr);
    pollSeam::observeEvents(nullptr);
    stopPresser.store(true);
    if (pressing.joinable()) pressing.join();
    if (xdotool > 0) {
        close(xdotoolInput);
        waitpid(xdotool, nullptr, 0);
    }
    if (observing) {
        std::fclose(toObserver);
        std::fclose(fromObserver);
        waitpid(observer, nullptr, 0);
        reportSeen(seenTrials, lost, trialSeconds);
        return 0;
    }
    report(trials, lost, trialSeconds, press == "push" ? "SDL_PushEvent" : "xdotool (XTEST)",
           sdlStartUs);
    return 0;
}
