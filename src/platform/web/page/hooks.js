// The tests' and the benchmark's hooks (WebHost.cpp built with MEADOW_WEB_HOOKS), run before
// the game starts, after platform.js. Only the test site (build-web/game/test-site) has them.

// ?yield=frame|message|scheduler|timeout|sleep: how the game waits when it has caught up with the
// page's clock, to compare (bench/run web):
// - "frame": platform.js's, the players' way: until the next animation frame;
// - "message": a message to ourselves, back as soon as the browser has run what was waiting: the
//   game then runs frames as fast as it can, several in each millisecond;
// - "scheduler": scheduler.yield(), made for this, where the browser has it;
// - "timeout": setTimeout(0), held back to 4 ms once nested;
// - "sleep": emscripten_sleep(0), a setTimeout too, which WebHost.cpp calls itself.
// All but "frame" leave drawing to the animation frames alone.
Module["meadowYieldKind"] = new URLSearchParams(location.search).get("yield") || "frame";
if (Module["meadowYieldKind"] === "message") {
  Module["meadowYield"] = (function () {
    var channel = new MessageChannel();
    var resume = null;
    channel.port1.onmessage = function () {
      var waiting = resume;
      resume = null;
      if (waiting) waiting();
    };
    return function () {
      return new Promise(function (resolve) {
        resume = resolve;
        channel.port2.postMessage(null);
      });
    };
  })();
} else if (Module["meadowYieldKind"] === "scheduler" && typeof scheduler !== "undefined" &&
    scheduler.yield) {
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

// Called at every flip with the address of the screen's pixels in the game's memory and whether
// the frame drew them: Module.meadowOnFlip, when the page has set it, gets each drawn frame's
// with the time (performance.now, ms); Module.meadowOnFrame every frame's time, drawn or not (a
// catch-up frame that no one sees draws nothing).
Module["meadowFlipped"] = function (pixels, drawn) {
  if (Module["meadowOnFrame"]) Module["meadowOnFrame"](performance.now());
  if (drawn && Module["meadowOnFlip"]) Module["meadowOnFlip"](pixels, performance.now());
};
