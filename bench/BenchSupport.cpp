/*
 * Sets up the process for a timed run and turns its samples into figures. Order matters in the
 * set-up: the drivers are chosen before SDL starts, because SDL reads those variables at its
 * start. A failed folder change, start-up or spawn ends the process, while the queries about SDL
 * and memory fall back to a plain value and let the run go on.
 */
#include "BenchSupport.h"

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Startup.h"

extern char **environ;

namespace bench {

void enterDataFolder() {
    if (chdir(MEADOW_DATA_DIR) != 0) {
        std::perror(MEADOW_DATA_DIR);
        std::exit(1);
    }
}

void chooseDefaultDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

SDL_Surface *startLikeTheGame() {
    SDL_Surface *screen = startup::startUp();
    if (screen == nullptr) std::exit(1);
    return screen;
}

pid_t spawnWithPipes(const char *program, char *const argv[], int *toChild, int *fromChild) {
    // [0]: the child's standard input, [1]: its output; each pipe's ends are read, write.
    int ends[2][2] = {{-1, -1}, {-1, -1}};
    int *ours[2] = {toChild, fromChild};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // `fd` is the child's descriptor and also the index of the pipe end it gets. For 0 the child
    // reads from ends[0][0] and we keep the write end, ends[0][1]; for 1 it writes to ends[1][1]
    // and we keep ends[1][0].
    for (int fd = 0; fd < 2; ++fd) {
        if (ours[fd] == nullptr) continue;
        if (pipe(ends[fd]) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        *ours[fd] = ends[fd][1 - fd];
        posix_spawn_file_actions_adddup2(&actions, ends[fd][fd], fd);
        // Otherwise the child would hold the write end of its own standard input and never see it
        // end.
        posix_spawn_file_actions_addclose(&actions, *ours[fd]);
    }
    pid_t pid;
    if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) != 0) {
        std::perror(program);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    for (int fd = 0; fd < 2; ++fd) {
        // The child has its own copies by now. A write end left open here would keep a reader of
        // `*fromChild` from ever reaching end of file.
        if (ours[fd] != nullptr) close(ends[fd][fd]);
    }
    return pid;
}

pid_t spawnWithPipe(const char *program, char *const argv[], int childFd, int *ours) {
    return childFd == 0 ? spawnWithPipes(program, argv, ours, nullptr)
                        : spawnWithPipes(program, argv, nullptr, ours);
}

const char *videoDriver() {
    // Static, so that the returned pointer outlives the call; the next call writes over the same
    // buffer.
    static char name[32];
    if (SDL_VideoDriverName(name, sizeof name) == nullptr) return "none";
    return name;
}

std::string sdlProvider() {
    const SDL_version *linked = SDL_Linked_Version();
    std::string text = "SDL " + std::to_string(linked->major) + "." +
                       std::to_string(linked->minor) + "." + std::to_string(linked->patch);
    std::FILE *maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) return text;
    std::vector<std::string> files;
    char line[1024];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        const char *path = std::strchr(line, '/');
        if (path == nullptr || std::strstr(path, "/libSDL-1.2") == nullptr) continue;
        std::string file(path, std::strcspn(path, "\n"));
        // A library is mapped in several segments with a line for each, so the same path comes up
        // repeatedly.
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    std::fclose(maps);
    for (const std::string &file : files) text += ", " + file;
    return text;
}

// Takes the samples by value because it sorts them; the caller's order is kept. With no samples
// every figure stays 0.
Summary summarise(std::vector<double> samples) {
    Summary s;
    s.count = samples.size();
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    auto quantile = [&samples](double q) {
        // Interpolates between the two nearest ranks. For 10, 20, 30, 40 and q = 0.9, `at` is 2.7,
        // so the result is 30 + (40 - 30) * 0.7 = 37.
        const double at = q * static_cast<double>(samples.size() - 1);
        const std::size_t below = static_cast<std::size_t>(at);
        // With a single sample `below` is already the last index, so `above` must not pass it.
        const std::size_t above = std::min(below + 1, samples.size() - 1);
        return samples[below] + (samples[above] - samples[below]) * (at - std::floor(at));
    };
    s.median = quantile(0.5);
    s.p10 = quantile(0.1);
    s.p90 = quantile(0.9);
    s.min = samples.front();
    s.max = samples.back();
    double sum = 0;
    for (double v : samples) sum += v;
    s.mean = sum / static_cast<double>(samples.size());
    double squares = 0;
    for (double v : samples) squares += (v - s.mean) * (v - s.mean);
    // Sample standard deviation: the spread of one more measurement, not of the mean.
    s.sd = samples.size() > 1 ? std::sqrt(squares / static_cast<double>(samples.size() - 1)) : 0;
    return s;
}

long procStatusKb(const char *field) {
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kb = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The colon makes the whole name match, not just its beginning. strtol then skips the
        // blanks before the number and stops at the unit; -1 is left if no line matches.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kb = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

}  // namespace bench
