// The page's side of the browser's platform (WebPlatform.cpp), run before the game starts.

// How the game's loop gives the browser its turn, once per frame: a message to ourselves, which
// comes back as soon as the browser has run what was waiting. (page/hooks.js adds other ways in
// the tests' build, to compare; bench/run web measures them.)
Module["meadowYield"] = (function () {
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

// The game's screen on the canvas, drawn at the start of each animation frame of the browser when
// the game has flipped since: a canvas drawn in a task waits for the next animation frame to show,
// up to a display frame more. The game is paused right after a flip whenever the page runs, so the
// screen's pixels are the last flip's. `shown` is the picture on the screen: the number the game
// gave that flip (0 for none) and the animation frame's time, whole ms like the game's clock,
// from which the game times a reaction (src/platform/web/BrowserScreen.cpp).
Module["meadowScreen"] = (function () {
  var flips = 0;
  var drawn = 0; // flips when the canvas was last drawn
  var screen = null; // the last flip's pixels: address, bytes a row, size
  var number = 0; // the game's number for the coming flip
  var flippedNumber = 0;
  var context = null;
  var image = null;
  var shown = { frame: 0, at: 0 };
  // RGB565 to the canvas's RGBA, each channel's high bits repeated below it as SDL does.
  function draw(time) {
    requestAnimationFrame(draw);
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
  requestAnimationFrame(draw);
  return {
    shown: shown,
    numberNext: function (frame) {
      number = frame;
    },
    flipped: function (pixels, pitch, width, height) {
      ++flips;
      screen = { pixels: pixels, pitch: pitch, width: width, height: height };
      flippedNumber = number;
      number = 0;
    },
  };
})();
