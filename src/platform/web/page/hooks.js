// The tests' and the benchmark's hooks (WebPlatform.cpp built with MEADOW_WEB_HOOKS), run before
// the game starts, after platform.js. Only the test site (build-web/game/test-site) has them.

// ?yield=message|scheduler|timeout|sleep: how the game's loop yields, to compare (bench/run web):
// - "message": platform.js's, the players' way;
// - "scheduler": scheduler.yield(), made for this, where the browser has it;
// - "timeout": setTimeout(0), held back to 4 ms once nested, which caps the game at 250 frames a
//   second;
// - "sleep": emscripten_sleep(0), a setTimeout too, which WebPlatform.cpp calls itself.
Module["meadowYieldKind"] = new URLSearchParams(location.search).get("yield") || "message";
if (Module["meadowYieldKind"] === "scheduler" && typeof scheduler !== "undefined" && scheduler.yield) {
  Module["meadowYield"] = function () {
    return scheduler.yield();
  };
} else if (Module["meadowYieldKind"] === "timeout") {
  Module["meadowYield"] = function () {
    return new Promise(function (resolve) {
      setTimeout(resolve, 0);
    });
  };
}

// Called as the game takes a press from its queue: Module.meadowOnPressRead, when the page has
// set it, gets the time on the page's clock (performance.now, ms).
Module["meadowPressRead"] = function () {
  if (Module["meadowOnPressRead"]) Module["meadowOnPressRead"](performance.now());
};

// Called at every flip with the address of the screen's pixels in the game's memory:
// Module.meadowOnFlip, when the page has set it, gets them with the time (performance.now, ms).
Module["meadowFlipped"] = function (pixels) {
  if (Module["meadowOnFlip"]) Module["meadowOnFlip"](pixels, performance.now());
};
