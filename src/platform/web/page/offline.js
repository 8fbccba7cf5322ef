// Offline play and updates: the service worker (sw.js) is registered once the page has loaded, so
// that its download of the whole build comes after the page's own. A new build, found on load,
// hourly and when a series ends, installs beside the running one and waits: the page offers it
// (#update) only between series, and takes it when the player presses the offer's button. A
// browser without service workers plays as before, from the network.
"use strict";

(function () {
  var offer = document.getElementById("update");
  if (!("serviceWorker" in navigator) || !offer) return;
  var button = offer.querySelector("button");
  var hourly = 60 * 60 * 1000; // ms between update checks while the page stays open
  var watchEvery = 250; // ms between looks at the game's screen
  var registration = null;
  var taking = false;
  var wasBetween = true;

  // Whether the game shows a screen rather than plays a series; a game that cannot tell is taken
  // to be between series.
  function betweenSeries() {
    var screen = typeof Module !== "undefined" ? Module.meadowScreen : null;
    return !screen || typeof screen.betweenSeries !== "function" || Boolean(screen.betweenSeries());
  }

  function check() {
    if (registration) registration.update().catch(function () {}); // offline: next time
  }

  // A waiting build is offered while the game is between series; a series that ends is a time to
  // look for a new build.
  function watch() {
    var between = betweenSeries();
    if (between && !wasBetween) check();
    wasBetween = between;
    var ready = Boolean(registration && registration.waiting && navigator.serviceWorker.controller);
    // page.js makes room for the offer above the game once it shows, never over the canvas; the
    // room stays through the series after, the offer unseen and out of reach, so that the game
    // does not move during a trial.
    if (ready && between) offer.hidden = false;
    offer.style.visibility = ready && between ? "" : "hidden";
  }

  // A key on the offer is the offer's, never the game's: SDL reads keys on the window, after the
  // page, and would leave the score screen (the offer hides) while the button takes the press. The
  // focus is looked at after panel.js has moved it, so that the Tab that reaches the button stays
  // the offer's too.
  function keepKey(event) {
    if (offer.contains(event.target) || offer.contains(document.activeElement)) event.stopPropagation();
  }
  addEventListener("keydown", keepKey, true);
  addEventListener("keyup", keepKey, true);

  button.addEventListener("click", function () {
    if (!registration || !registration.waiting) {
      button.blur(); // nothing to take: the keys go back to the game
      return;
    }
    taking = true;
    button.disabled = true;
    registration.waiting.postMessage("take over");
  });
  // The new build in charge: the page loads again, whole from its cache. The first worker taking
  // over a page that loaded without one is no reason to.
  navigator.serviceWorker.addEventListener("controllerchange", function () {
    if (taking) location.reload();
  });

  addEventListener("load", function () {
    navigator.serviceWorker.register("sw.js", { updateViaCache: "none" }).then(function (registered) {
      registration = registered;
      setInterval(watch, watchEvery);
      setInterval(check, hourly);
      watch();
    }, function (error) {
      console.warn("No offline play: " + error.message);
    });
  });
})();
