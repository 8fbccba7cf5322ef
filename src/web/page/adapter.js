// The page's side of the adapter (Sdl12Adapter.cpp), run before the game starts.

// How the game's loop gives the browser its turn, once per frame. A message to ourselves comes
// back as soon as the browser has run what was waiting; setTimeout(0) is held back to 4 ms once
// nested, which would cap the game at 250 frames a second. The page may choose, for comparisons:
// Module.meadowYieldKind = "message" (the default), "timeout", or "sleep" (emscripten_sleep(0),
// which the adapter calls itself).
Module["meadowYield"] = (function () {
  if (Module["meadowYieldKind"] === "timeout") {
    return function () {
      return new Promise(function (resolve) {
        setTimeout(resolve, 0);
      });
    };
  }
  var channel = new MessageChannel();
  var waiting = [];
  channel.port1.onmessage = function () {
    waiting.shift()();
  };
  return function () {
    return new Promise(function (resolve) {
      waiting.push(resolve);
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
