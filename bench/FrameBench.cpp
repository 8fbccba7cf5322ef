// Cost of the game's frames on its 320x240 16-bit screen, from the real game objects and data
// files: the median time per frame of each kind and its ratio to the floor (background and flip
// alone) measured in the same run, the cost of a series' score screen, and the start-up.
//
//   frame_bench [--rounds R] [--frames N] [--startups K]
//   frame_bench --callgrind SCENARIO N   N frames of SCENARIO (floor, grazing, worst, score) in
//                                        meadow_measured_frame, for --toggle-collect
//   frame_bench --startup-once            one start-up, printed as one line (used by the above)
//
// The video driver is SDL's dummy one unless SDL_VIDEODRIVER names another (x11 under Xvfb).
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Events.h"
#include "FlipHook.h"
#include "Game.h"
#include "ScoreScreen.h"

namespace {

using bench::nowNs;

// CPU time of the calling thread: what a start-up costs whatever else the machine runs.
double threadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

constexpr Sint32 sampleResults[ScoreScreen::resultCount] = {234, 999, 750, 187, 301};

// The herd as in a trial: every sheep grazing in its row.
void makeGrazing(Game &game) {
    game.herd->reset();
}

// The k-th sleeping sheep in list order, the one pool k belongs to (see Herd::update).
Sheep *sleeper(Game &game, int k) {
    for (const std::unique_ptr<Sheep> &s : game.herd->sheep) {
        if (s->state() == Sleeping && k-- == 0) return s.get();
    }
    return nullptr;
}

// Every idle particle back in flight above its sleeper, launched as the herd launches an emitted
// one; particle i as from 6 px higher than particle i - 1.
void keepParticlesInFlight(Game &game) {
    for (int k = 0; k < Herd::poolCount; ++k) {
        Sheep *s = sleeper(game, k);
        if (s == nullptr) return;
        BulletPool &pool = *game.herd->pools[k];
        for (unsigned i = 0; i < pool.size(); ++i) {
            ZemBullet *particle = pool.at(i);
            if (particle->active) continue;
            particle->active = true;
            Herd::launchParticle(*particle, s->getX(), s->getY() - 6 * static_cast<int>(i));
        }
    }
}

// The running sheep would leave the screen within 0.3 s; wrapping it back keeps it running and
// drawn for as long as the measurement needs.
void keepRunnerOnScreen(Game &game) {
    Sheep *runner = game.herd->target();
    if (runner != nullptr && runner->runningSprite->x > 230.0f) runner->runningSprite->x -= 200.0f;
}

// Five sheep asleep with all 30 particles in flight, one sheep running; the frame then draws the
// penalty sprite as well.
void makeWorst(Game &game) {
    Herd &herd = *game.herd;
    herd.reset();
    for (int k = 0; k < Herd::poolCount; ++k) {
        herd.releaseSheep();
        herd.shootTarget();
    }
    herd.releaseSheep();
    keepParticlesInFlight(game);
}

void keepWorst(Game &game) {
    keepParticlesInFlight(game);
    keepRunnerOnScreen(game);
}

void floorFrame(Game &game) {
    game.drawBackground();
    SDL_Flip(game.screen);
}

// The floor and the one event poll every trial frame makes, which on X reads the server's socket.
void floorPollFrame(Game &game) {
    floorFrame(game);
    SDL_Event event;
    SDL_PollEvent(&event);
}

// One frame of showScreen's loop without its 10 ms sleep.
void scoreFrame(ScoreScreen &score) {
    drawSplashFrame(&score, SDL_GetVideoSurface());
}

struct Scenario {
    const char *name;
    const char *what;
    std::function<void()> setUp;    // before each round
    std::function<void()> frame;    // timed
    std::function<void()> between;  // after each frame, not timed
    std::vector<double> samples;    // ms
};

// Frames of Game::runTrial itself, timed from flip to flip while no sheep runs; a press after the
// wanted number of frames ends the trial as a false start.
struct RunTrialFrames {
    Game *game = nullptr;
    int wanted = 0;
    std::int64_t lastFlip = 0;
    std::vector<double> *samples = nullptr;
    bool pressed = false;
} runTrialFrames;

void onRunTrialFlip(std::int64_t returnedNs) {
    RunTrialFrames &r = runTrialFrames;
    if (r.pressed || r.game->herd->target() != nullptr) return;
    if (r.lastFlip != 0) r.samples->push_back(bench::msBetween(r.lastFlip, returnedNs));
    r.lastFlip = returnedNs;
    if (--r.wanted > 0) return;
    SDL_Event press = keyDown(SDLK_SPACE);
    SDL_PushEvent(&press);
    r.pressed = true;
}

void runTrialGrazing(Game &game, int frames, std::vector<double> &samples) {
    makeGrazing(game);
    runTrialFrames = RunTrialFrames{&game, frames, 0, &samples, false};
    bench::observeFlips(onRunTrialFlip);
    const TrialResult result = game.runTrial();
    bench::observeFlips(nullptr);
    if (result != FalseStartTime) {
        std::printf("runTrial ended with %d, not a false start: too few frames measured\n", result);
    }
}

// The figures of one start-up.
struct StartupTimes {
    std::int64_t start, sdlReady, built, firstFrame;
};

}  // namespace

// SDL_Init to the first trial frame, as main and Game::runTrial do it; a function of its own so
// that callgrind can count it alone (--toggle-collect=meadow_startup).
extern "C" __attribute__((noinline)) Game *meadow_startup(StartupTimes *times) {
    times->start = nowNs();
    SDL_Surface *screen = bench::startLikeTheGame();
    times->sdlReady = nowNs();
    Game *game = new Game(screen);
    times->built = nowNs();
    game->playFrame(false);
    times->firstFrame = nowNs();
    return game;
}

namespace {

// One start-up, in a process of its own, printed as one line.
void startupOnce() {
    bench::chooseDefaultDrivers();
    bench::enterDataFolder();
    const double cpuBefore = threadCpuMs();
    StartupTimes t;
    meadow_startup(&t);
    const double cpu = threadCpuMs() - cpuBefore;
    std::printf("startup %.3f %.3f %.3f %.3f %.3f %ld %ld\n", bench::msBetween(t.start, t.sdlReady),
                bench::msBetween(t.sdlReady, t.built), bench::msBetween(t.built, t.firstFrame),
                bench::msBetween(t.start, t.firstFrame), cpu, bench::procStatusKb("VmHWM"),
                bench::procStatusKb("VmRSS"));
    std::fflush(stdout);
    // As in the game, the Game is never destroyed.
    SDL_Quit();
}

struct Startup {
    std::vector<double> sdl, game, frame, total, cpu, peakKb, rssKb;
};

Startup measureStartups(int count) {
    Startup s;
    for (int i = 0; i < count; ++i) {
        char self[] = "/proc/self/exe";
        char flag[] = "--startup-once";
        char *argv[] = {self, flag, nullptr};
        int out;
        const pid_t child = bench::spawnWithPipe(self, argv, 1, &out);
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = read(out, buffer, sizeof buffer)) > 0) text.append(buffer, n);
        close(out);
        int status;
        waitpid(child, &status, 0);
        const std::size_t at = text.find("startup ");
        double sdl, game, frame, total, cpu;
        long peak, rss;
        if (at == std::string::npos ||
            std::sscanf(text.c_str() + at, "startup %lf %lf %lf %lf %lf %ld %ld", &sdl, &game,
                        &frame, &total, &cpu, &peak, &rss) != 7) {
            std::printf("start-up run failed: %s\n", text.c_str());
            std::exit(1);
        }
        s.sdl.push_back(sdl);
        s.game.push_back(game);
        s.frame.push_back(frame);
        s.total.push_back(total);
        s.cpu.push_back(cpu);
        s.peakKb.push_back(static_cast<double>(peak));
        s.rssKb.push_back(static_cast<double>(rss));
    }
    return s;
}

// Under callgrind --toggle-collect=meadow_measured_frame: everything this calls, and nothing
// else, is counted.
std::function<void()> measuredFrame;

}  // namespace

extern "C" __attribute__((noinline)) void meadow_measured_frame() {
    measuredFrame();
}

namespace {

int callgrindRun(Game &game, const std::string &scenario, int frames) {
    std::unique_ptr<ScoreScreen> score;
    std::function<void()> between = [] {};
    if (scenario == "floor") {
        measuredFrame = [&game] { floorFrame(game); };
    } else if (scenario == "grazing") {
        makeGrazing(game);
        measuredFrame = [&game] { game.playFrame(false); };
    } else if (scenario == "worst") {
        makeWorst(game);
        measuredFrame = [&game] { game.playFrame(true); };
        between = [&game] { keepWorst(game); };
    } else if (scenario == "score") {
        score = std::make_unique<ScoreScreen>("Vemor.bmp", sampleResults);
        measuredFrame = [&score] { scoreFrame(*score); };
    } else {
        std::printf("unknown scenario %s\n", scenario.c_str());
        return 1;
    }
    // Warm: the first blit of each keyed frame encodes it, once for the whole run.
    for (int i = 0; i < 200; ++i) {
        measuredFrame();
        between();
    }
    for (int i = 0; i < frames; ++i) {
        meadow_measured_frame();
        between();
    }
    std::printf("callgrind %s %d frames\n", scenario.c_str(), frames);
    return 0;
}

void printRow(const char *name, const bench::Summary &s, double floorMedian, const char *what) {
    std::printf("%-16s %9.1f %9.1f %9.1f %8.2f %9.0f  %s\n", name, s.median * 1000, s.p10 * 1000,
                s.p90 * 1000, s.median / floorMedian, 1000.0 / s.median, what);
}

}  // namespace

int main(int argc, char **argv) {
    int rounds = 24;
    int frames = 150;
    int startups = 15;
    std::string callgrindScenario;
    int callgrindFrames = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--startup-once") {
            startupOnce();
            return 0;
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (arg == "--startups" && i + 1 < argc) {
            startups = std::atoi(argv[++i]);
        } else if (arg == "--callgrind" && i + 2 < argc) {
            callgrindScenario = argv[++i];
            callgrindFrames = std::atoi(argv[++i]);
        } else {
            std::printf("unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    bench::chooseDefaultDrivers();

    // Start-ups first, each in a fresh process, while this one has not started SDL.
    Startup startup;
    if (callgrindScenario.empty() && startups > 0) startup = measureStartups(startups);

    bench::enterDataFolder();
    SDL_Surface *screen = bench::startLikeTheGame();
    Game game(screen);
    if (!callgrindScenario.empty()) return callgrindRun(game, callgrindScenario, callgrindFrames);

    ScoreScreen score("Vemor.bmp", sampleResults);
    std::vector<Scenario> scenarios;
    scenarios.push_back(
        {"floor", "drawBackground and SDL_Flip", [] {}, [&game] { floorFrame(game); }, [] {}, {}});
    scenarios.push_back({"floor+poll",
                         "the floor and one SDL_PollEvent (empty queue)",
                         [] {},
                         [&game] { floorPollFrame(game); },
                         [] {},
                         {}});
    scenarios.push_back({"grazing",
                         "trial frame, 11 sheep grazing",
                         [&game] { makeGrazing(game); },
                         [&game] { game.playFrame(false); },
                         [] {},
                         {}});
    scenarios.push_back({"worst",
                         "5 asleep + 30 particles, 1 running, penalty",
                         [&game] { makeWorst(game); },
                         [&game] { game.playFrame(true); },
                         [&game] { keepWorst(game); },
                         {}});
    scenarios.push_back(
        {"score", "score screen with its text", [] {}, [&score] { scoreFrame(score); }, [] {}, {}});
    std::vector<double> runTrialSamples;
    std::vector<double> seriesSamples;

    // Rounds interleave the kinds, so that a change in the machine's load touches them alike.
    for (int round = 0; round < rounds; ++round) {
        for (Scenario &s : scenarios) {
            s.setUp();
            for (int i = 0; i < 50; ++i) {  // warm the caches; first blits encode keyed frames
                s.frame();
                s.between();
            }
            for (int i = 0; i < frames; ++i) {
                const std::int64_t start = nowNs();
                s.frame();
                const std::int64_t end = nowNs();
                s.samples.push_back(bench::msBetween(start, end));
                s.between();
            }
        }
        runTrialGrazing(game, frames, runTrialSamples);
        for (int i = 0; i < 10; ++i) {
            const std::int64_t start = nowNs();
            delete new ScoreScreen("Vemor.bmp", sampleResults);
            seriesSamples.push_back(bench::msBetween(start, nowNs()));
        }
    }

    const bench::Summary floor = bench::summarise(scenarios[0].samples);
    std::printf("Frame cost on the %s video driver, 320x240x16: %d rounds of %d frames each\n",
                bench::videoDriver(), rounds, frames);
    std::printf("provider: %s\n", bench::sdlProvider().c_str());
    std::printf("%-16s %9s %9s %9s %8s %9s\n", "frame", "median_us", "p10_us", "p90_us", "x_floor",
                "per_s");
    for (const Scenario &s : scenarios) {
        printRow(s.name, bench::summarise(s.samples), floor.median, s.what);
    }
    printRow("runTrial", bench::summarise(runTrialSamples), floor.median,
             "flip to flip inside Game::runTrial, 11 grazing");
    const bench::Summary series = bench::summarise(seriesSamples);
    std::printf("%-16s %9.1f %9.1f %9.1f %8.2f %9s  %s\n", "series", series.median * 1000,
                series.p10 * 1000, series.p90 * 1000, series.median / floor.median, "-",
                "build and destroy a score screen");
    if (!startup.total.empty()) {
        const bench::Summary total = bench::summarise(startup.total);
        std::printf("%-16s %9.1f %9.1f %9.1f %8.0f %9s  %s\n", "start-up", total.median * 1000,
                    total.p10 * 1000, total.p90 * 1000, total.median / floor.median, "-",
                    "SDL_Init to the first trial frame, fresh process");
        std::printf(
            "start-up split (median ms over %zu runs): SDL, mixer and video mode %.2f; Game "
            "construction %.2f; first trial frame %.3f; total %.2f (p10 %.2f, p90 %.2f); CPU time "
            "of the game's thread %.2f\n",
            total.count, bench::summarise(startup.sdl).median,
            bench::summarise(startup.game).median, bench::summarise(startup.frame).median,
            total.median, total.p10, total.p90, bench::summarise(startup.cpu).median);
        std::printf("peak resident memory after start-up: %.0f kB (median), resident %.0f kB\n",
                    bench::summarise(startup.peakKb).median,
                    bench::summarise(startup.rssKb).median);
    }
    return 0;
}
