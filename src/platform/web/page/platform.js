// The page's side of the browser's platform (WebHost.cpp), run before the game starts.

// The game's screen on the canvas, drawn at animation frames when the game has flipped since: a
// canvas drawn in a task waits for the next animation frame to show, up to a display frame more.
// The game is paused right after a flip whenever the page runs, so the screen's pixels are the
// last flip's. `shown` is the picture on the screen: the number the game gave that flip (0 for
// none) and the animation frame's time, whole ms like the game's clock, from which the game times
// a reaction (src/platform/web/BrowserScreen.cpp).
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
  // RGB565 to the canvas's RGBA, each channel's high bits repeated below it as SDL does.
  function draw(time) {
    if (drawn === flips) return;
    drawn = flips;
    if (!image || image.width !== screen.width || image.height !== screen.height) {
      context = Module["canvas"].getContext("2d");
      image = context.createImageData(screen.width, screen.height);
    }
    var rgba = image.data;
    var out = 0;
    for (var y = 0; y < screen.height; ++y) {
      var at = (screen.pixels + y * screen.pitch) >> 1;
      for (var x = 0; x < screen.width; ++x, out += 4) {
        var pixel = HEAPU16[at + x];
        var r = pixel >> 11;
        var g = (pixel >> 5) & 63;
        var b = pixel & 31;
        rgba[out] = (r << 3) | (r >> 2);
        rgba[out + 1] = (g << 2) | (g >> 4);
        rgba[out + 2] = (b << 3) | (b >> 2);
        rgba[out + 3] = 255;
      }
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
