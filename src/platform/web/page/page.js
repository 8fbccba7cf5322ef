// The page around the game: the canvas enlarged by whole factors in device pixels and the results
// panel placed beside or below it, the progress of the download, the note that a tap plays on a
// touch screen and what a pad's buttons do, and a way back into the game once it has ended, by a
// click or a pad's button.
"use strict";

var Module = (function () {
  var canvas = document.getElementById("canvas");
  var loading = document.getElementById("loading");
  var progress = document.getElementById("progress");
  var status = document.getElementById("status");
  var again = document.getElementById("again");
  var tapNote = document.getElementById("tap-note");
  var padLine = document.getElementById("pad-line");
  var width = 320; // the game's screen, pixels
  var height = 240;
  // The instructions speak of keys: on a touch screen the page says what a tap does, beside the
  // game, where it leaves this much room (CSS pixels) below or to the right of it.
  var touch = matchMedia("(pointer: coarse)").matches || "ontouchstart" in window;
  // Likewise once a pad is seen, which a browser shows the page at its first press.
  var pad = false;
  var noteBelow = 48;
  var noteBeside = 180;
  // The results panel's room beside the game, its widest below it and the gap between them (CSS
  // pixels).
  var results = document.getElementById("results");
  var panelBeside = 320;
  var panelWidest = 640;
  var panelGap = 16;
  // While a new build is offered (offline.js), a strip above the game holds the offer.
  var update = document.getElementById("update");

  // The largest whole number of device pixels per game pixel at which the screen fits a room of
  // `roomWidth` x `roomHeight` CSS pixels, at least 1. The small margin keeps a product such as
  // 1000 x 1.1 from falling just short of a whole factor.
  function factorFor(roomWidth, roomHeight, ratio) {
    var fits = Math.min((roomWidth * ratio) / width, (roomHeight * ratio) / height);
    return Math.max(1, Math.floor(fits + 1e-6));
  }

  // The game's size in a room of `roomWidth` x `roomHeight` CSS pixels, with the note where one
  // shows: beside the game or below it, whichever leaves the game larger.
  function gameIn(roomWidth, roomHeight, ratio) {
    var noted = touch || pad;
    if (!noted) return { factor: factorFor(roomWidth, roomHeight, ratio), noteSide: false };
    var below = factorFor(roomWidth, roomHeight - noteBelow, ratio);
    var beside = factorFor(roomWidth - noteBeside, roomHeight, ratio);
    return { factor: Math.max(below, beside), noteSide: beside > below };
  }

  // Each game pixel exactly `factor` device pixels: the canvas is sized in CSS pixels (fractions
  // of one where the ratio is not whole) and placed on a whole device pixel, since a canvas that
  // starts between two device pixels is drawn with runs of uneven length. The results panel
  // (panel.js) goes beside the game where the game keeps at least three quarters of the size it
  // has alone, so that a landscape window shows both; else (a narrow or upright screen) below the
  // game and the note, the game then at the top of the page, which scrolls.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var noted = touch || pad;
    // While a new build is offered, its strip takes the top of the window.
    var offer = update && !update.hidden ? Math.ceil(update.offsetHeight * ratio) : 0; // device pixels
    var roomTall = innerHeight - offer / ratio; // CSS pixels
    var alone = gameIn(innerWidth, roomTall, ratio);
    var withPanel = gameIn(innerWidth - panelBeside, roomTall, ratio);
    var besideWidth = (width * withPanel.factor) / ratio + (withPanel.noteSide ? noteBeside : 0) + panelBeside;
    var panelSide = 4 * withPanel.factor >= 3 * alone.factor && besideWidth <= innerWidth + 1e-6;
    var game = panelSide ? withPanel : alone;
    var factor = game.factor;
    var noteSide = game.noteSide;
    var noteWidth = noted && noteSide ? noteBeside : 0; // CSS pixels
    var noteHeight = noted && !noteSide ? noteBelow : 0;
    var shownWidth = width * factor; // device pixels
    var shownHeight = height * factor;
    var roomWidth = (innerWidth - noteWidth - (panelSide ? panelBeside : 0)) * ratio;
    var roomHeight = (roomTall - noteHeight) * ratio;
    var left = Math.max(0, Math.round((roomWidth - shownWidth) / 2));
    var top = Math.max(0, Math.round((roomHeight - shownHeight) / 2));
    if (!panelSide) top = Math.min(top, Math.round(panelGap * ratio));
    top += offer;
    canvas.style.width = shownWidth + "px";
    canvas.style.height = shownHeight + "px";
    canvas.style.transform = "translate(" + left / ratio + "px, " + top / ratio + "px) scale(" + 1 / ratio + ")";
    if (noted) {
      document.getElementById("tap-line").hidden = !touch;
      padLine.hidden = !pad;
      tapNote.hidden = false;
      tapNote.className = noteSide ? "beside" : "below";
      if (noteSide) {
        tapNote.style.left = (left + shownWidth) / ratio + "px";
        tapNote.style.top = top / ratio + "px";
        tapNote.style.width = noteBeside + "px";
        tapNote.style.height = shownHeight / ratio + "px";
      } else {
        tapNote.style.left = left / ratio + "px";
        tapNote.style.top = (top + shownHeight) / ratio + "px";
        tapNote.style.width = shownWidth / ratio + "px";
        tapNote.style.height = noteBelow + "px";
      }
    }
    results.className = panelSide ? "beside" : "below";
    if (panelSide) {
      results.style.left = (left + shownWidth) / ratio + noteWidth + panelGap + "px";
      results.style.top = top / ratio + "px";
      results.style.width = panelBeside - 2 * panelGap + "px"; // a gap on either side
    } else {
      var panelWidth = Math.min(innerWidth - 2 * panelGap, panelWidest);
      results.style.left = (innerWidth - panelWidth) / 2 + "px";
      results.style.top = (top + shownHeight) / ratio + noteHeight + panelGap + "px";
      results.style.width = panelWidth + "px";
    }
  }

  // Zoom, or the window moved to another monitor, changes the device pixel ratio: a media query
  // on the ratio of the moment tells, once; each change sets up the next.
  function watchRatio() {
    var query = matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
    query.addEventListener("change", function () {
      fit();
      watchRatio();
    }, { once: true });
  }

  fit();
  watchRatio();
  addEventListener("resize", fit);
  if (update) new MutationObserver(fit).observe(update, { attributes: true, attributeFilter: ["hidden"] });

  // SDL takes a pad's state as the page is told of it as the pad's rest, and a browser tells the
  // page at the pad's first press: that press would never count. SDL is shown the pad at rest
  // instead, its buttons up, with a time stamp unlike any the pad has, so that it reads the pad's
  // state at once and the press comes as one. This listener comes before SDL's.
  addEventListener("gamepadconnected", function (event) {
    var shown = event.gamepad;
    var rest = [];
    for (var k = 0; k < shown.buttons.length; ++k) rest.push({ pressed: false, touched: false, value: 0 });
    Object.defineProperty(event, "gamepad", {
      value: {
        id: shown.id, index: shown.index, mapping: shown.mapping, connected: shown.connected,
        timestamp: -1, axes: shown.axes, buttons: rest,
      },
    });
    if (!pad) {
      pad = true;
      fit();
    }
  }, true);

  // The pads' buttons held down now, as "pad:button".
  function padButtonsDown() {
    var down = {};
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var p = 0; p < pads.length; ++p) {
      for (var b = 0; pads[p] && b < pads[p].buttons.length; ++b) {
        if (pads[p].buttons[b].pressed) down[p + ":" + b] = true;
      }
    }
    return down;
  }

  // While Play again shows, any pad's button answers it: the page reads the pads at every
  // animation frame. A button held as it appears, such as the one that left the credits, counts
  // once let go and pressed again.
  function watchPadsForAgain() {
    var held = padButtonsDown();
    requestAnimationFrame(function look() {
      if (again.hidden) return;
      var down = padButtonsDown();
      for (var button in down) {
        if (!held[button]) {
          location.reload();
          return;
        }
      }
      held = down;
      requestAnimationFrame(look);
    });
  }

  again.addEventListener("click", function () {
    location.reload();
  });

  return {
    canvas: canvas,
    // Emscripten reports the data download as "Downloading data... (DONE/TOTAL)".
    setStatus: function (text) {
      var counts = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
      if (counts) {
        progress.max = Number(counts[2]);
        progress.value = Number(counts[1]);
      }
      status.textContent = text.replace(/\s*\(.*\)$/, "") || "Starting";
    },
    onRuntimeInitialized: function () {
      loading.hidden = true;
    },
    // Each finished series kept on this device (history.js).
    onSeries: function (series) {
      return window.meadowHistory.add(series);
    },
    // Leaving the credits ends the game: the page offers another one.
    onExit: function () {
      again.hidden = false;
      again.focus();
      watchPadsForAgain();
    },
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
    },
  };
})();
