/*
 * Puts the observer behind each poll: the library's poll runs first, so the observer sees its
 * outcome, and both setters share one stored function.
 */
#include "PollSeam.h"

#include "GameThread.h"
#include "RealFunction.h"

namespace {

// Made at the first observer and never destroyed: SDL_Quit, run at exit, may still poll.
std::function<void(const SDL_Event *)> *pollObserver = nullptr;

}  // namespace

namespace pollSeam {

void observeEvents(std::function<void(const SDL_Event *taken)> observer) {
    if (pollObserver == nullptr) pollObserver = new std::function<void(const SDL_Event *)>;
    *pollObserver = std::move(observer);
}

void observePolls(std::function<void(bool taken)> observer) {
    // Caught before the wrapping: the lambda around an empty function would itself count as an
    // observer and throw at the next poll.
    if (!observer) {
        observeEvents(nullptr);
        return;
    }
    observeEvents(
        [observer = std::move(observer)](const SDL_Event *taken) { observer(taken != nullptr); });
}

}  // namespace pollSeam

extern "C" int SDL_PollEvent(SDL_Event *event) {
    static const auto real = realFunction<decltype(&SDL_PollEvent)>("SDL_PollEvent");
    const int result = real(event);
    // A poll given a null event reports none taken, whatever its result.
    if (onGameThread() && pollObserver != nullptr && *pollObserver) {
        (*pollObserver)(result != 0 ? event : nullptr);
    }
    return result;
}
