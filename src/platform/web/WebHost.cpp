// What the adapter (our SDL 1.2 on SDL 2) leaves to the browser: the screen drawn by the page at
// its animation frames, the game's clock one frame a millisecond on the page's (WebClock.h), the
// browser given its turn when the game has caught up with it, every event stamped with its browser
// event's own time and taken no sooner than the game's clock reaches it, WebAudio's smallest
// chunk, sound left out where the browser has none. Built with MEADOW_WEB_HOOKS, for the tests and
// the benchmark only, it also hands out each flip's pixels and each press's reading, and yields in
// the other ways they compare.
#include <emscripten.h>

#include <cstdio>

#include "AdapterHost.h"
#include "WebClock.h"
#include "WebPage.h"

namespace {

// Whether the game has not slept since it last waited at a flip: its frames then run back to back
// up to the page's clock, and only a yield at a flip, after a frame drawn in full, lets the page
// draw. A sleep (the splash screens') lets the page draw whatever was flipped last.
bool sinceFlipWait = false;
bool leftOut = false;  // whether a blit to the screen was left out since the last flip

// SDL 2's event filter, run as SDL queues an event: the event takes its moment on the page's clock
// in common.timestamp, which SDL 1.2's events leave to us: a press's time for WebPlatform.cpp,
// and for every event when the game's clock may take it.
int stamp(void *, SDL_Event *event) {
    event->common.timestamp = static_cast<Uint32>(webPage::eventTime());
    return 1;
}

}  // namespace

Uint32 pageClockMs() {
    return static_cast<Uint32>(emscripten_get_now());
}

WebClock &webClock() {
    static WebClock clock(pageClockMs());
    return clock;
}

namespace adapter::host {

bool presentDue() {
    // The page draws the screen at the start of its animation frames: a canvas drawn in a task
    // shows only at the next animation frame.
    return false;
}

void flipped(const SDL_Surface &screen) {
    // Set once SDL runs (it drops what is queued): the game's first flip comes before any press it
    // reads.
    static const bool stamping = (SDL_SetEventFilter(stamp, nullptr), true);
    (void)stamping;
    webPage::flipped(screen.pixels, screen.pitch, screen.w, screen.h);
#ifdef MEADOW_WEB_HOOKS
    webPage::flippedForHooks(screen.pixels, !leftOut);
    static const bool bySleep = webPage::yieldBySleep();
#else
    constexpr bool bySleep = false;
#endif
    leftOut = false;
    WebClock &clock = webClock();
    // The page can only be hidden while the game waits: a catch-up runs without a break.
    bool hidden = false;
    if (clock.caughtUp(pageClockMs())) {
        if (bySleep) {
            emscripten_sleep(0);
        } else {
            webPage::yieldToPage();
        }
        sinceFlipWait = true;
        hidden = webPage::takeHidden();
    }
    clock.advance(pageClockMs(), hidden);
}

bool due(const SDL_Event &event) {
    return webClock().reached(event.common.timestamp);
}

bool drawingShown() {
    // Behind the page's clock, the game runs another frame before it waits at a flip again: only
    // a frame caught up with the page (and so the last one of a catch-up) can reach the canvas.
    const bool shown = !sinceFlipWait || webClock().caughtUp(pageClockMs());
    leftOut = leftOut || !shown;
    return shown;
}

void slept() {
    sinceFlipWait = false;
    webPage::slept();
    webClock().toPresent(pageClockMs());
}

void pressTaken() {
#ifdef MEADOW_WEB_HOOKS
    webPage::pressRead();
#endif
}

Uint32 ticks() {
    // On the page's clock, performance.now, whole ms: the clock of the browser events' time stamps
    // and animation frames.
    return webClock().now();
}

int smallestChunk() {
    return 256;  // sample frames: WebAudio takes no buffer below 256
}

bool goOnWithoutSound(const char *reason) {
    std::printf("No sound in this browser: %s\n", reason);
    return true;
}

}  // namespace adapter::host
