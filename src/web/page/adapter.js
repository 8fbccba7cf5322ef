// The page's side of the adapter (Sdl12Adapter.cpp), run before the game starts.

// How the game's loop gives the browser its turn, once per frame (Module.meadowYieldKind, for
// comparisons; bench/run web measures them):
// - "message": a message to ourselves, which comes back as soon as the browser has run what was
//   waiting;
// - "scheduler": scheduler.yield(), made for this, where the browser has it;
// - "timeout": setTimeout(0), held back to 4 ms once nested, which caps the game at 250 frames a
//   second;
// - "sleep": emscripten_sleep(0), a setTimeout too, which the adapter calls itself.
Module["meadowYield"] = (function () {
  var kind = Module["meadowYieldKind"];
  if (kind === "scheduler" && typeof scheduler !== "undefined" && scheduler.yield) {
    return function () {
      return scheduler.yield();
    };
  }
  if (kind === "timeout") {
    return function () {
      return new Promise(function (resolve) {
        setTimeout(resolve, 0);
      });
    };
  }
  // After a key press or a tap, the browser puts drawing ahead of ordinary tasks such as this
  // message, up to a display frame: the game would take the press that much later. So a press also
  // wakes the game at once, from a listener that runs after SDL's own has queued the press.
  var channel = new MessageChannel();
  var resume = null;
  function wake() {
    var waiting = resume;
    resume = null;
    if (waiting) waiting();
  }
  channel.port1.onmessage = wake;
  var listening = false;
  return function () {
    // SDL's listeners on the window come with the game's window; ours go after them.
    if (!listening) {
      listening = true;
      ["keydown", "mousedown", "touchstart"].forEach(function (type) {
        addEventListener(type, wake);
      });
    }
    return new Promise(function (resolve) {
      resume = resolve;
      channel.port2.postMessage(null);
    });
  };
})();

// True at the first flip after each animation frame of the browser (and at the very first).
Module["meadowPresentDue"] = (function () {
  var due = true;
  function tick() {
    due = true;
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);
  return function () {
    var was = due;
    due = false;
    return was;
  };
})();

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
