// Cost of one herd update, drawn onto the dummy 320x240x16 screen with the game's own pictures:
// eleven grazing sheep (every frame of a trial before the release), and the heaviest frame the
// game has: five sheep asleep with all six particles of each pool in flight, one sheep running,
// five grazing. In both, every sprite's timers are made due, so each takes all its steps.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "BleatSounds.h"
#include "Herd.h"
#include "Startup.h"

namespace {

BleatSounds *sounds = nullptr;

void makeStepsDue(ZemSprite &sprite) {
    const Uint32 longAgo = SDL_GetTicks() - 1000;
    sprite.lastMoveTime = sprite.lastFrameTime = sprite.lastAccelerationTime = longAgo;
}

void makeStepsDue(Herd &herd) {
    for (auto &sheep : herd.sheep) makeStepsDue(*sheep->currentSprite);
    for (auto &pool : herd.pools) {
        for (unsigned i = 0; i < pool->size(); ++i) makeStepsDue(*pool->at(i));
    }
}

void grazingHerd(benchmark::State &state) {
    Herd herd(11, sounds);
    for (auto _ : state) {
        makeStepsDue(herd);
        herd.update();
    }
    state.counters["updates/s"] =
        benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(grazingHerd);

// Sheep 0, 2, 4, 6 and 8 asleep, sheep 10 running, the rest grazing.
void worstFrame(benchmark::State &state) {
    Herd herd(11, sounds);
    const int sleepers[] = {0, 2, 4, 6, 8};
    for (int i : sleepers) {
        herd.sheep[i]->startRunning();
        herd.sheep[i]->fallAsleep();
    }
    Sheep &runner = *herd.sheep[10];
    runner.startRunning();
    for (auto _ : state) {
        // Keep every pool full, launched as the herd launches its particles, spread above their
        // sheep (particle i as from 5 px higher than particle i - 1); and send the runner off
        // again once it has escaped.
        for (int k = 0; k < Herd::poolCount; ++k) {
            const Sheep &sleeper = *herd.sheep[sleepers[k]];
            for (int i = 0; i < Herd::particlesPerPool; ++i) {
                ZemBullet &particle = *herd.pools[k]->at(i);
                if (particle.active) continue;
                particle.active = true;
                Herd::launchParticle(particle, sleeper.getX(), sleeper.getY() - 5 * i);
            }
        }
        if (runner.state() == Escaped) {
            runner.reset(180);
            runner.startRunning();
        }
        makeStepsDue(herd);
        herd.update();
    }
    state.counters["updates/s"] =
        benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(worstFrame);

}  // namespace

int main(int argc, char **argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!startup::startSdl(SDL_INIT_VIDEO | SDL_INIT_AUDIO)) {
        std::printf("Unable to init SDL: %s\n", SDL_GetError());
        return 1;
    }
    // The sheep read their pictures and bleats by bare name.
    if (chdir(MEADOW_DATA_DIR) != 0) {
        std::perror(MEADOW_DATA_DIR);
        return 1;
    }
    if (!startup::openMixer()) {
        std::printf("Unable to open audio: %s\n", Mix_GetError());
        return 1;
    }
    if (startup::setVideoMode() == nullptr) {
        std::printf("Unable to set 320x240 video: %s\n", SDL_GetError());
        return 1;
    }
    sounds = new BleatSounds;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    delete sounds;
    Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
