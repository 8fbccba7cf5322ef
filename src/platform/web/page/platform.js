// The page's side of the browser's platform, run before the game starts: what the game's calls
// into the page (src/platform/web/WebPage.h, the one list of them) reach. What the game tells of
// its screens and series goes on to the page's own hooks, Module.onScreen and Module.onSeries,
// where the page defines them.

// The game's screen on the canvas, drawn at animation frames when the game has flipped since: a
// canvas drawn in a task waits for the next animation frame to show, up to a display frame more.
// The game is paused right after a flip whenever the page runs, so the screen's pixels are the
// last flip's. `shown` is the picture on the screen: the number the game gave that flip (0 for
// none) and the animation frame's time, whole ms like the game's clock, from which the game times
// a reaction (src/platform/web/WebScreen.cpp).
Module["meadowScreen"] = (function () {
  var flips = 0;
  var drawn = 0; // flips when the canvas was last drawn
  var screen = null; // the last flip's pixels: address, bytes a row, size
  var number = 0; // the game's number for the coming flip
  var flippedNumber = 0;
  var context = null;
  var image = null;
  var shown = { frame: 0, at: 0 };
  // The animation frame the game was woken by, while it runs in it; null otherwise.
  var frameTime = null;
  var hidden = document.hidden; // since the game last asked
  // Each time the page was hidden, on the page's clock (ms): a trial that overlaps one was played
  // partly unseen and can be told apart. `to` is null while the page is still hidden.
  var hiddenSpans = document.hidden ? [{ from: performance.now(), to: null }] : [];
  document.addEventListener("visibilitychange", function () {
    if (document.hidden) {
      hidden = true;
      hiddenSpans.push({ from: performance.now(), to: null });
    } else if (hiddenSpans.length > 0 && hiddenSpans[hiddenSpans.length - 1].to === null) {
      hiddenSpans[hiddenSpans.length - 1].to = performance.now();
    }
    // The game runs no frame while the page is hidden, so starts no sound: SDL 2's WebAudio mixes
    // nothing but silence meanwhile, a callback every 256 samples. Back in front it goes on (or
    // stays as the browser's autoplay rules keep it until the player's first press).
    var audio = Module["SDL2"] && Module["SDL2"].audioContext;
    if (audio) (document.hidden ? audio.suspend() : audio.resume()).catch(function () {});
  });
  var rgba = null; // the canvas's pixels as 32-bit words
  // Every RGB565 colour as the canvas's RGBA word (256 kB, made once): each channel's high bits
  // repeated below it as SDL does. A look-up a pixel costs a third of working it out.
  var colours = (function () {
    var table = new Uint32Array(65536);
    var bytes = new Uint8Array(table.buffer);
    for (var pixel = 0; pixel < 65536; ++pixel) {
      var r = pixel >> 11;
      var g = (pixel >> 5) & 63;
      var b = pixel & 31;
      bytes[4 * pixel] = (r << 3) | (r >> 2);
      bytes[4 * pixel + 1] = (g << 2) | (g >> 4);
      bytes[4 * pixel + 2] = (b << 3) | (b >> 2);
      bytes[4 * pixel + 3] = 255;
    }
    return table;
  })();
  function draw(time) {
    if (drawn === flips) return;
    drawn = flips;
    if (!image || image.width !== screen.width || image.height !== screen.height) {
      context = Module["canvas"].getContext("2d");
      image = context.createImageData(screen.width, screen.height);
      rgba = new Uint32Array(image.data.buffer);
    }
    var out = 0;
    for (var y = 0; y < screen.height; ++y) {
      var at = (screen.pixels + y * screen.pitch) >> 1;
      for (var x = 0; x < screen.width; ++x) rgba[out++] = colours[HEAPU16[at + x]];
    }
    context.putImageData(image, 0, 0);
    shown.frame = flippedNumber;
    shown.at = Math.floor(time);
  }
  // A flip the game made outside the frame that woke it (the splash screens sleep between
  // frames) is drawn at the next animation frame.
  function everyFrame(time) {
    requestAnimationFrame(everyFrame);
    draw(time);
    Module["meadowResults"].animationFrame(time);
  }
  requestAnimationFrame(everyFrame);
  return {
    shown: shown,
    hiddenSpans: hiddenSpans,
    numberNext: function (frame) {
      number = frame;
    },
    flipped: function (pixels, pitch, width, height) {
      ++flips;
      screen = { pixels: pixels, pitch: pitch, width: width, height: height };
      flippedNumber = number;
      number = 0;
    },
    // The game has caught up with the page and waits for its next animation frame: when the
    // frame that woke it is still running, its last flip goes on the screen in that frame.
    caughtUp: function () {
      if (frameTime !== null) draw(frameTime);
      frameTime = null;
    },
    wokenBy: function (time) {
      frameTime = time;
    },
    slept: function () {
      frameTime = null;
    },
    takeHidden: function () {
      var was = hidden;
      hidden = document.hidden;
      return was ? 1 : 0;
    },
  };
})();

// Each series as it is played, handed to the page once the game has ended it (Module.onSeries,
// where the page keeps results): the results and the average as the game's score screen shows
// them, and for each trial its result, its kind and what ended it as the game names them, and
// whether the page was hidden or lost focus meanwhile; the display's refresh rate, measured from
// the animation frames during the series. A trial runs from the end of the one before (its pause
// included), the first from the screen the series left. The screens between series go to
// Module.onScreen: a screen's name as it is shown, null once it is left.
Module["meadowResults"] = (function () {
  var trials = [];
  var trialFrom = performance.now(); // page's clock, ms
  var startedAt = Date.now();
  var frameGaps = []; // ms between animation frames since the series began
  var lastFrame = null;
  var blurs = []; // page's clock, ms
  addEventListener("blur", function () {
    blurs.push(performance.now());
  });
  // Whether the page was hidden, or the window lost focus, at any time from `from` to now.
  function hiddenSince(from) {
    var spans = Module["meadowScreen"].hiddenSpans;
    for (var k = 0; k < spans.length; ++k) {
      if (spans[k].to === null || spans[k].to >= from) return true; // null: hidden still
    }
    return false;
  }
  function blurredSince(from) {
    for (var k = blurs.length - 1; k >= 0; --k) if (blurs[k] >= from) return true;
    return false;
  }
  // From the median gap, by the page's one median (Module.median); none without it.
  function refreshRate() {
    var gap = typeof Module["median"] === "function" ? Module["median"](frameGaps) : null;
    return gap > 0 ? Math.round(10000 / gap) / 10 : null;
  }
  // The page's hook, when it has one; what it throws is the page's, not the game's.
  function tell(hook, value, what) {
    if (typeof Module[hook] !== "function") return;
    try {
      Module[hook](value);
    } catch (error) {
      console.warn("The page could not take " + what + ": " + error);
    }
  }
  return {
    // A screen shown, or (null) left: the series that follows, if any, starts now.
    screenShown: function (name) {
      trials = [];
      trialFrom = performance.now();
      startedAt = Date.now();
      frameGaps = [];
      lastFrame = null;
      tell("onScreen", name, "the screen");
    },
    animationFrame: function (time) {
      if (lastFrame !== null) frameGaps.push(time - lastFrame);
      lastFrame = time;
      // A screen left showing for hours keeps no more than the last minutes' gaps; a series lasts
      // about 20 s.
      if (frameGaps.length > 20000) frameGaps.splice(0, 10000);
    },
    trialEnded: function (trial, result, kind, input) {
      if (trial !== trials.length) return; // a series joined midway is none to keep
      var now = performance.now();
      trials.push({
        result: result,
        kind: kind,
        input: input,
        hidden: hiddenSince(trialFrom),
        lostFocus: blurredSince(trialFrom),
      });
      trialFrom = now;
    },
    seriesEnded: function (results, average) {
      var played = trials;
      trials = [];
      if (played.length !== results.length) return; // joined midway
      tell("onSeries", {
        results: results,
        average: average,
        trials: played,
        refreshHz: refreshRate(),
        hidden: played.some(function (t) { return t.hidden; }),
        lostFocus: played.some(function (t) { return t.lostFocus; }),
        startedAt: startedAt,
        endedAt: Date.now(),
      }, "the series");
    },
  };
})();

// How the game waits when it has caught up with the page's clock: until the next animation frame,
// which runs the game's frames for every millisecond since (WebHost.cpp) and then shows the last.
// A hidden page has no animation frames, and so runs no frame of the game. (page/hooks.js adds
// other ways in the tests' build, to compare; bench/run web measures them.)
Module["meadowYield"] = function () {
  Module["meadowScreen"].caughtUp();
  return new Promise(function (resolve) {
    requestAnimationFrame(function (time) {
      Module["meadowScreen"].wokenBy(time);
      resolve();
    });
  });
};
