// Every finished series kept on this device, in the browser's IndexedDB, with what it was played
// on, and the numbers the results panel shows and the CSV and JSON exports. The desktop game keeps
// nothing. A plain script, loaded before page.js: window.meadowHistory.
//
// IndexedDB rather than localStorage: asynchronous, room for years of series, each record apart
// so that a damaged one stands alone.
"use strict";

window.meadowHistory = (function () {
  var databaseName = "meadow";
  var storeName = "series";
  // The database's version: a later one may add stores or indexes in onupgradeneeded, never drop
  // the series kept so far.
  var databaseVersion = 1;
  // The shape of a record written below; a record of another format is set aside, not read.
  var format = 1;
  var kinds = { reaction: true, "false start": true, escape: true };
  var inputs = { key: true, mouse: true, touch: true, pad: true, none: true };
  var falseStartTime = 999; // ms, as the score screen shows a false start (src/results/TrialResult.h)
  var escapeTime = 750; // ms, an escape
  var cannotKeep = "Results cannot be kept on this device";

  var db = null;
  var records = []; // { key, record }, oldest first; key null for a series kept only until the page closes
  var setAside = []; // { key, reason }
  var status = { kept: false, persistent: null, message: null };
  var listeners = [];
  var queue; // adds and clears one after another, after the load

  function changed() {
    for (var i = 0; i < listeners.length; ++i) {
      try {
        listeners[i]();
      } catch (error) {
        console.error(error);
      }
    }
  }

  function refuse(why) {
    status.kept = false;
    status.message = cannotKeep + ": " + why;
  }

  // What the record says about the browser: its name and major version from the user agent, as
  // "Chrome 120" or "Firefox 115"; the string comes from outside, so it is cut short.
  function browserName(agent) {
    var known = [
      [/Edg(?:e|A|iOS)?\/(\d+)/, "Edge"],
      [/OPR\/(\d+)/, "Opera"],
      [/SamsungBrowser\/(\d+)/, "Samsung Internet"],
      [/FxiOS\/(\d+)/, "Firefox"],
      [/CriOS\/(\d+)/, "Chrome"],
      [/Firefox\/(\d+)/, "Firefox"],
      [/(?:HeadlessChrome|Chrome|Chromium)\/(\d+)/, "Chrome"],
      [/Version\/(\d+)[.\d]* (?:Mobile\/\S+ )?Safari\//, "Safari"],
    ];
    for (var i = 0; i < known.length; ++i) {
      var match = known[i][0].exec(agent || "");
      if (match) return known[i][1] + " " + match[1];
    }
    return agent ? String(agent).slice(0, 60) : "unknown";
  }

  // The smallest step performance.now() takes, ms, measured over a few steps and at most 50 ms:
  // 0.005 where the page is cross-origin isolated in Chromium, 0.1 or 1 where not, 16.7 in a
  // Firefox that reduces its precision. Null when the clock does not move at all.
  function timerStep() {
    var least = Infinity;
    var last = performance.now();
    var steps = 0;
    var until = Date.now() + 50;
    while (steps < 8 && Date.now() < until) {
      var now = performance.now();
      if (now !== last) {
        least = Math.min(least, now - last);
        last = now;
        ++steps;
      }
    }
    return steps === 0 ? null : Number(least.toPrecision(3));
  }
  var step = typeof performance !== "undefined" ? timerStep() : null;
  var browser = browserName(typeof navigator !== "undefined" ? navigator.userAgent : "");
  var isolated = typeof crossOriginIsolated !== "undefined" && crossOriginIsolated === true;

  // The middle value of `values`, the mean of the two middle ones when they are even in number;
  // null when there are none.
  function median(values) {
    if (values.length === 0) return null;
    var sorted = values.slice().sort(function (a, b) {
      return a - b;
    });
    var half = sorted.length >> 1;
    return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
  }

  var isNumber = function (value) {
    return typeof value === "number" && isFinite(value);
  };
  var isBool = function (value) {
    return typeof value === "boolean";
  };

  // What is wrong with five trials (from the game or from a record), or null.
  function trialsProblem(results, trials) {
    if (!Array.isArray(results) || results.length !== 5) return "not five results";
    if (!Array.isArray(trials) || trials.length !== 5) return "not five trials";
    for (var i = 0; i < 5; ++i) {
      var trial = trials[i];
      var which = "trial " + (i + 1) + ": ";
      if (!isNumber(results[i])) return which + "its result is not a number";
      if (trial === null || typeof trial !== "object") return which + "not an object";
      if (trial.result !== results[i]) return which + "its result is not the series' own";
      if (!kinds[trial.kind]) return which + "unknown kind " + JSON.stringify(trial.kind);
      if (!inputs[trial.input]) return which + "unknown input " + JSON.stringify(trial.input);
      if (trial.kind === "false start" && trial.result !== falseStartTime) return which + "a false start is not 999";
      if (trial.kind === "escape" && trial.result !== escapeTime) return which + "an escape is not 750";
      if (!isBool(trial.hidden) || !isBool(trial.lostFocus)) return which + "hidden or lost focus not true or false";
    }
    return null;
  }

  // Why a stored value is not a record this page reads, or null when it is one.
  function recordProblem(value) {
    if (value === null || typeof value !== "object" || Array.isArray(value)) {
      return "not a record but " + (value === null ? "null" : Array.isArray(value) ? "a list" : "a " + typeof value);
    }
    if (!("format" in value)) return "no format number";
    if (value.format !== format) {
      return "format " + JSON.stringify(value.format) + ", not the " + format + " this page reads";
    }
    if (typeof value.at !== "string" || isNaN(Date.parse(value.at))) return "no date and time";
    if (value.startedAt !== null && typeof value.startedAt !== "string") return "start time not a date";
    var trials = trialsProblem(value.results, value.trials);
    if (trials) return trials;
    if (!isNumber(value.average) || !isNumber(value.median)) return "no average or median";
    if (value.refreshHz !== null && !isNumber(value.refreshHz)) return "refresh rate not a number";
    if (typeof value.browser !== "string" || typeof value.version !== "string") return "no browser or version";
    if (value.precision !== "isolated" && value.precision !== "not isolated") return "unknown timer precision";
    if (value.timerStepMs !== null && !isNumber(value.timerStepMs)) return "timer step not a number";
    if (!isBool(value.hidden) || !isBool(value.lostFocus) || !isBool(value.flagged)) return "flags not true or false";
    return null;
  }

  // The record of a series as platform.js hands it over (Module.onSeries), or null when the
  // series is not one.
  function recordOf(series) {
    if (series === null || typeof series !== "object") return null;
    if (trialsProblem(series.results, series.trials) || !isNumber(series.average)) return null;
    var trials = series.trials.map(function (trial) {
      return { result: trial.result, kind: trial.kind, input: trial.input, hidden: trial.hidden, lostFocus: trial.lostFocus };
    });
    var hidden = series.hidden === true || trials.some(function (trial) {
      return trial.hidden;
    });
    var lostFocus = series.lostFocus === true || trials.some(function (trial) {
      return trial.lostFocus;
    });
    var ended = isNumber(series.endedAt) ? series.endedAt : Date.now();
    return {
      format: format,
      at: new Date(ended).toISOString(),
      startedAt: isNumber(series.startedAt) ? new Date(series.startedAt).toISOString() : null,
      results: series.results.slice(),
      trials: trials,
      average: series.average,
      // Of the five as the score screen shows them, false starts (999) and escapes (750) included.
      median: median(series.results),
      refreshHz: isNumber(series.refreshHz) ? series.refreshHz : null,
      browser: browser,
      precision: isolated ? "isolated" : "not isolated",
      timerStepMs: step,
      hidden: hidden,
      lostFocus: lostFocus,
      // Played partly unseen or in another window's shadow: kept and shown, never the best.
      flagged: hidden || lostFocus,
      version: String((window.meadowBuild || {}).version || "unknown"),
    };
  }

  // The page's database, opened (or made) with the series store: a database a newer build has
  // taken to a higher version is opened at that version; one without the store gets it.
  function openDatabase() {
    return new Promise(function (resolve, reject) {
      function open(version) {
        var request = version === undefined ? indexedDB.open(databaseName) : indexedDB.open(databaseName, version);
        request.onupgradeneeded = function () {
          if (!request.result.objectStoreNames.contains(storeName)) {
            request.result.createObjectStore(storeName, { autoIncrement: true });
          }
        };
        request.onsuccess = function () {
          var opened = request.result;
          if (!opened.objectStoreNames.contains(storeName)) {
            var next = opened.version + 1;
            opened.close();
            open(next);
            return;
          }
          // Another tab's newer build asks to upgrade: let it, and open again for the next add.
          opened.onversionchange = function () {
            opened.close();
            if (db === opened) db = null;
          };
          resolve(opened);
        };
        request.onerror = function (event) {
          event.preventDefault();
          if (request.error && request.error.name === "VersionError" && version !== undefined) open(undefined);
          else reject(request.error);
        };
      }
      open(databaseVersion);
    });
  }

  function database() {
    if (db) return Promise.resolve(db);
    return openDatabase().then(function (opened) {
      db = opened;
      return db;
    });
  }

  // Every record, each read on its own so that one the browser cannot read stands alone.
  function load(opened) {
    return new Promise(function (resolve, reject) {
      var transaction = opened.transaction(storeName, "readonly");
      var store = transaction.objectStore(storeName);
      var read = [];
      var keys = store.getAllKeys();
      keys.onsuccess = function () {
        keys.result.forEach(function (key, index) {
          var request = store.get(key);
          request.onsuccess = function () {
            read[index] = { key: key, value: request.result, problem: recordProblem(request.result) };
          };
          request.onerror = function (event) {
            event.preventDefault();
            read[index] = { key: key, problem: "cannot be read: " + (request.error ? request.error.name : "unknown error") };
          };
        });
      };
      transaction.oncomplete = function () {
        resolve(read);
      };
      transaction.onabort = function () {
        reject(transaction.error);
      };
    });
  }

  function reasonOf(error) {
    var name = error && error.name;
    if (name === "QuotaExceededError") return "its storage is full.";
    if (name === "SecurityError" || name === "InvalidStateError") {
      return "the browser does not let this page store anything (as in a private window).";
    }
    return "the browser's storage failed (" + (name || String(error)) + ").";
  }

  var ready = new Promise(function (resolve) {
    var missing;
    try {
      missing = typeof indexedDB === "undefined" || !indexedDB;
    } catch (error) {
      refuse(reasonOf(error));
      resolve();
      return;
    }
    if (missing) {
      refuse("this browser has no storage for them.");
      resolve();
      return;
    }
    var opening;
    try {
      opening = database();
    } catch (error) {
      opening = Promise.reject(error);
    }
    opening
      .then(load)
      .then(function (read) {
        read.forEach(function (entry) {
          if (entry.problem) setAside.push({ key: entry.key, reason: entry.problem });
          else records.push({ key: entry.key, record: entry.value });
        });
        status.kept = true;
      })
      .catch(function (error) {
        refuse(reasonOf(error));
      })
      .then(resolve);
  });
  queue = ready.then(function () {
    changed();
    // What the browser grants now; it is asked at the first series kept (add).
    if (status.kept && typeof navigator !== "undefined" && navigator.storage && navigator.storage.persisted) {
      navigator.storage.persisted().then(function (persistent) {
        if (status.persistent === null) status.persistent = persistent;
      }, function () {});
    }
  });

  // Asks the browser to keep the page's storage when space runs short (some ask the player);
  // nothing waits for the answer.
  var asked = false;
  function askToPersist() {
    if (asked || status.persistent === true) return;
    asked = true;
    if (typeof navigator === "undefined" || !navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then(function (persistent) {
      status.persistent = persistent;
      changed();
    }, function () {});
  }

  function store(record) {
    return database().then(function (opened) {
      return new Promise(function (resolve, reject) {
        var transaction = opened.transaction(storeName, "readwrite");
        var request = transaction.objectStore(storeName).add(record);
        transaction.oncomplete = function () {
          resolve(request.result);
        };
        transaction.onabort = function () {
          reject(transaction.error || request.error);
        };
      });
    });
  }

  function add(series) {
    var record = recordOf(series);
    if (!record) {
      console.warn("meadowHistory: not a series, not kept:", series);
      return queue.then(function () {
        return null;
      });
    }
    var done = queue.then(function () {
      var stored = status.kept ? store(record) : Promise.reject(null);
      return stored.then(function (key) {
        askToPersist();
        return key;
      }, function (error) {
        // Shown this session all the same; the message says why it will not last.
        if (error !== null) refuse(reasonOf(error));
        return null;
      }).then(function (key) {
        records.push({ key: key, record: record });
        changed();
        return record;
      });
    });
    queue = done;
    return done;
  }

  // Deletes the records this page reads; those set aside stay for a build that can read them.
  function clear() {
    var done = queue.then(function () {
      var keys = records.map(function (entry) {
        return entry.key;
      }).filter(function (key) {
        return key !== null;
      });
      var deleted = !status.kept || keys.length === 0 ? Promise.resolve() : database().then(function (opened) {
        return new Promise(function (resolve, reject) {
          var transaction = opened.transaction(storeName, "readwrite");
          var objects = transaction.objectStore(storeName);
          keys.forEach(function (key) {
            objects.delete(key);
          });
          transaction.oncomplete = resolve;
          transaction.onabort = function () {
            reject(transaction.error);
          };
        });
      });
      return deleted.then(function () {
        records = [];
      }, function (error) {
        console.warn("meadowHistory: clearing failed:", error);
      }).then(changed);
    });
    queue = done;
    return done;
  }

  function copy(value) {
    return JSON.parse(JSON.stringify(value));
  }

  function stats() {
    var kept = records.map(function (entry) {
      return entry.record;
    });
    var last = kept.length ? kept[kept.length - 1] : null;
    var best = null;
    var reactions = [];
    var falseStarts = 0;
    var escapes = 0;
    kept.forEach(function (record) {
      var reacted = false;
      record.trials.forEach(function (trial) {
        if (trial.kind === "reaction") {
          reacted = true;
          reactions.push(trial.result);
        } else if (trial.kind === "false start") {
          ++falseStarts;
        } else {
          ++escapes;
        }
      });
      // The best is the lowest average of a series played in full view with a reaction in it.
      if (!record.flagged && reacted && (best === null || record.average < best)) best = record.average;
    });
    return {
      last: last ? { average: last.average, median: last.median } : null,
      bestAverage: best,
      medianOfLastTen: median(kept.slice(-10).map(function (record) {
        return record.average;
      })),
      averages: kept.map(function (record) {
        return { at: record.at, average: record.average, flagged: record.flagged };
      }),
      reactions: reactions,
      falseStarts: falseStarts,
      escapes: escapes,
    };
  }

  // The exports' rows: one per trial, the series numbered from 1, oldest first.
  var columns = ["series", "trial", "result_ms", "kind", "input", "date_time", "refresh_hz", "browser",
    "precision", "hidden_or_lost_focus", "version"];
  function rows() {
    var out = [];
    records.forEach(function (entry, index) {
      var record = entry.record;
      record.trials.forEach(function (trial, t) {
        out.push({
          series: index + 1,
          trial: t + 1,
          result_ms: trial.result,
          kind: trial.kind,
          input: trial.input,
          date_time: record.at,
          refresh_hz: record.refreshHz,
          browser: record.browser,
          precision: record.precision + (record.timerStepMs === null ? "" : " (" + record.timerStepMs + " ms)"),
          hidden_or_lost_focus: trial.hidden || trial.lostFocus,
          version: record.version,
        });
      });
    });
    return out;
  }

  // A CSV field (RFC 4180): a text that a spreadsheet would take for a formula (= + - @, a tab
  // or a carriage return first) gets an apostrophe before it; one with a comma, a quote or a line
  // break goes in quotes, its quotes doubled.
  function field(value) {
    if (value === null) return "";
    if (typeof value === "boolean") return value ? "yes" : "no";
    var text = String(value);
    if (typeof value === "string" && /^[=+\-@\t\r]/.test(text)) text = "'" + text;
    return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
  }

  // The CSV: a header, a row per trial, CRLF after every line, as RFC 4180 has it.
  function csv() {
    return rows().reduce(function (text, row) {
      return text + columns.map(function (column) {
        return field(row[column]);
      }).join(",") + "\r\n";
    }, columns.join(",") + "\r\n");
  }

  return {
    ready: ready,
    records: function () {
      return records.map(function (entry) {
        return copy(entry.record);
      });
    },
    setAside: function () {
      return setAside.map(function (entry) {
        return { key: entry.key, reason: entry.reason };
      });
    },
    status: function () {
      return { kept: status.kept, persistent: status.persistent, message: status.message };
    },
    add: add,
    clear: clear,
    stats: stats,
    csv: csv,
    json: function () {
      return JSON.stringify(rows(), null, 2);
    },
    // Called after each add and clear, once the records are loaded, and when the browser answers
    // whether it keeps them; returns a function that stops it.
    onChange: function (listener) {
      listeners.push(listener);
      return function () {
        listeners = listeners.filter(function (other) {
          return other !== listener;
        });
      };
    },
  };
})();
