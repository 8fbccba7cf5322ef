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
