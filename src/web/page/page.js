// The page around the game: the canvas enlarged by whole factors, the progress of the download,
// and a way back into the game once it has ended.
"use strict";

var Module = (function () {
  var canvas = document.getElementById("canvas");
  var loading = document.getElementById("loading");
  var progress = document.getElementById("progress");
  var status = document.getElementById("status");
  var again = document.getElementById("again");
  var width = 320; // the game's screen, pixels
  var height = 240;

  // The largest whole factor at which the screen fits the window, at least 1.
  function fit() {
    var factor = Math.max(1, Math.floor(Math.min(innerWidth / width, innerHeight / height)));
    canvas.style.width = width * factor + "px";
    canvas.style.height = height * factor + "px";
  }
  fit();
  addEventListener("resize", fit);

  again.addEventListener("click", function () {
    location.reload();
  });

  return {
    canvas: canvas,
    // ?yield=message|scheduler|timeout|sleep: how the game's loop yields (adapter.js), to compare.
    meadowYieldKind: new URLSearchParams(location.search).get("yield") || "message",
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
    // Leaving the credits ends the game: the page offers another one.
    onExit: function () {
      again.hidden = false;
      again.focus();
    },
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
    },
  };
})();
