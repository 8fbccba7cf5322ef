// @ts-check
// Offline play and updates: the service worker (sw.js) is registered once the page has loaded, so
// that its download of the whole build comes after the page's own. A new build, found on load,
// hourly and when a series ends, installs beside the running one and waits: the page offers it
// (#update) only between series, and takes it when the player presses the offer's button. A
// browser without service workers plays as before, from the network.

const hourly = 60 * 60 * 1000; // ms between update checks while the page stays open
const watchEvery = 250; // ms between looks at the game's screen

/**
 * Offers each new build between series, as `betweenSeries` tells.
 * @param {() => boolean} betweenSeries
 */
export function offerUpdates(betweenSeries) {
  const offer = document.getElementById("update");
  if (!("serviceWorker" in navigator) || !offer) return;
  const button = /** @type {HTMLButtonElement} */ (offer.querySelector("button"));
  /** @type {ServiceWorkerRegistration | null} */
  let registration = null;
  let taking = false;
  let wasBetween = true;

  function check() {
    if (registration) registration.update().catch(() => {}); // offline: next time
  }

  // A waiting build is offered while the game is between series; a series that ends is a time to
  // look for a new build.
  function watch() {
    const between = betweenSeries();
    if (between && !wasBetween) check();
    wasBetween = between;
    const ready = Boolean(registration && registration.waiting && navigator.serviceWorker.controller);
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
  /** @param {KeyboardEvent} event */
  function keepKey(event) {
    if (offer.contains(/** @type {Node} */ (event.target)) || offer.contains(document.activeElement)) event.stopPropagation();
  }
  addEventListener("keydown", keepKey, true);
  addEventListener("keyup", keepKey, true);

  button.addEventListener("click", () => {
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
  navigator.serviceWorker.addEventListener("controllerchange", () => {
    if (taking) location.reload();
  });

  addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js", { updateViaCache: "none" }).then((registered) => {
      registration = registered;
      setInterval(watch, watchEvery);
      setInterval(check, hourly);
      watch();
    }, (error) => {
      console.warn("No offline play: " + error.message);
    });
  });
}
