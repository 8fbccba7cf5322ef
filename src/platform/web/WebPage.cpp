// Every call of the browser's room into the page (WebPage.h), each an EM_JS function whose body
// is the page's side, and the C++ the room calls it by.
#include "WebPage.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, meadow_screen_flipped, (const void *pixels, int pitch, int width, int height), {
  Module.meadowScreen.flipped(pixels, pitch, width, height);
});
// A Uint32 reaches JavaScript as a signed number, so 4294967295 arrives as -1; returned to C++, it
// has its old value again.
EM_JS(void, meadow_number_next_flip, (Uint32 frame), { Module.meadowScreen.numberNext(frame); });
EM_JS(Uint32, meadow_shown_frame, (), { return Module.meadowScreen.shown.frame; });
EM_JS(Uint32, meadow_shown_at, (), { return Module.meadowScreen.shown.at; });

// The C++ stack is suspended here until the promise settles, and browser events are handled
// meanwhile.
EM_ASYNC_JS(void, meadow_yield, (), { await Module.meadowYield(); });
EM_JS(int, meadow_was_hidden, (), { return Module.meadowScreen.takeHidden(); });
EM_JS(void, meadow_slept, (), { Module.meadowScreen.slept(); });
// window.event is set only while a browser handler runs; an event queued outside one gets the
// present time, on the same time line.
EM_JS(double, meadow_event_time, (), {
  var event = window.event;
  return event && event.timeStamp ? event.timeStamp : performance.now();
});

// A null name stays null; UTF8ToString alone would make it an empty string.
EM_JS(void, meadow_screen_shown, (const char *name), {
  Module.meadowResults.screenShown(name ? UTF8ToString(name) : null);
});
EM_JS(void, meadow_trial_ended, (int trial, int result, const char *kind, const char *input), {
  Module.meadowResults.trialEnded(trial, result, UTF8ToString(kind), UTF8ToString(input));
});
// The address counts bytes and HEAP32 four-byte numbers: for results at 4096, k = 2 reads
// HEAP32[1026]. The list is a copy, so the C++ array need not outlive the call.
EM_JS(void, meadow_series_ended, (const Sint32 *results, int count, int average), {
  var list = [];
  for (var k = 0; k < count; ++k) list.push(HEAP32[(results >> 2) + k]);
  Module.meadowResults.seriesEnded(list, average);
});

#ifdef MEADOW_WEB_HOOKS
EM_JS(int, meadow_yield_by_sleep, (), { return Module.meadowYieldKind === "sleep"; });
EM_JS(void, meadow_press_read, (), { Module.meadowPressRead(); });
EM_JS(void, meadow_flipped, (const void *pixels, int drawn), { Module.meadowFlipped(pixels, drawn); });
#endif
// clang-format on

namespace webPage {

void flipped(const void *pixels, int pitch, int width, int height) {
    meadow_screen_flipped(pixels, pitch, width, height);
}

void numberNextFlip(Uint32 frame) {
    meadow_number_next_flip(frame);
}

// Tells of the same picture as shownAt only when no yield comes between the two calls.
Uint32 shownFrame() {
    return meadow_shown_frame();
}

Uint32 shownAt() {
    return meadow_shown_at();
}

void yieldToPage() {
    meadow_yield();
}

bool takeHidden() {
    return meadow_was_hidden() != 0;
}

void slept() {
    meadow_slept();
}

double eventTime() {
    return meadow_event_time();
}

void screenShown(const char *name) {
    meadow_screen_shown(name);
}

void trialEnded(int trial, Sint32 result, const char *kind, const char *input) {
    meadow_trial_ended(trial, result, kind, input);
}

void seriesEnded(const Sint32 *results, int count, Sint32 average) {
    meadow_series_ended(results, count, average);
}

#ifdef MEADOW_WEB_HOOKS
// The flip keeps the first answer in a static, so a later change on the page has no effect.
bool yieldBySleep() {
    return meadow_yield_by_sleep() != 0;
}

void pressRead() {
    meadow_press_read();
}

// With `drawn` false, a blit was left out since the last flip, so the pixels are not a complete
// picture of this frame.
void flippedForHooks(const void *pixels, bool drawn) {
    meadow_flipped(pixels, drawn ? 1 : 0);
}
#endif

}  // namespace webPage
