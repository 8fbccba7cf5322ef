// @ts-check
// The series store in the browser's IndexedDB: database "meadow", store "series", one record per
// series under a key the browser gives.
//
// IndexedDB rather than localStorage: asynchronous, room for years of series, each record apart
// so that a damaged one stands alone. Its own requests rather than a wrapper library: the page
// has no build step to bundle one, and the few requests below are the whole of it.
import { recordProblem } from "./record.js";

const databaseName = "meadow";
const storeName = "series";
// The database's version: a later one may add stores or indexes in onupgradeneeded, never drop
// the series kept so far.
const databaseVersion = 1;

/** @type {IDBDatabase | null} */
let db = null;

/**
 * The page's database, opened (or made) with the series store: a database a newer build has
 * taken to a higher version is opened at that version; one without the store gets it.
 * @returns {Promise<IDBDatabase>}
 */
function openDatabase() {
  return new Promise((resolve, reject) => {
    /** @param {number | undefined} version */
    function open(version) {
      const request = version === undefined ? indexedDB.open(databaseName) : indexedDB.open(databaseName, version);
      request.onupgradeneeded = () => {
        if (!request.result.objectStoreNames.contains(storeName)) {
          request.result.createObjectStore(storeName, { autoIncrement: true });
        }
      };
      request.onsuccess = () => {
        const opened = request.result;
        if (!opened.objectStoreNames.contains(storeName)) {
          const next = opened.version + 1;
          opened.close();
          open(next);
          return;
        }
        // Another tab's newer build asks to upgrade: let it, and open again for the next add.
        opened.onversionchange = () => {
          opened.close();
          if (db === opened) db = null;
        };
        resolve(opened);
      };
      request.onerror = (event) => {
        event.preventDefault();
        if (request.error && request.error.name === "VersionError" && version !== undefined) open(undefined);
        else reject(request.error);
      };
    }
    open(databaseVersion);
  });
}

/** @returns {Promise<IDBDatabase>} */
export async function database() {
  if (!db) db = await openDatabase();
  return db;
}

/** @typedef {{ key: IDBValidKey, value?: any, problem: string | null }} Read */

/**
 * Every record, each read on its own so that one the browser cannot read stands alone, with what
 * is wrong with it (null for a record this page reads).
 * @returns {Promise<Read[]>}
 */
export async function readAll() {
  const opened = await database();
  return new Promise((resolve, reject) => {
    const transaction = opened.transaction(storeName, "readonly");
    const store = transaction.objectStore(storeName);
    /** @type {Read[]} */
    const read = [];
    const keys = store.getAllKeys();
    keys.onsuccess = () => {
      keys.result.forEach((key, index) => {
        const request = store.get(key);
        request.onsuccess = () => {
          read[index] = { key, value: request.result, problem: recordProblem(request.result) };
        };
        request.onerror = (event) => {
          event.preventDefault();
          read[index] = { key, problem: "cannot be read: " + (request.error ? request.error.name : "unknown error") };
        };
      });
    };
    transaction.oncomplete = () => resolve(read);
    transaction.onabort = () => reject(transaction.error);
  });
}

/**
 * Keeps `record`; resolves with its key.
 * @param {object} record
 * @returns {Promise<IDBValidKey>}
 */
export async function put(record) {
  const opened = await database();
  return new Promise((resolve, reject) => {
    const transaction = opened.transaction(storeName, "readwrite");
    const request = transaction.objectStore(storeName).add(record);
    transaction.oncomplete = () => resolve(request.result);
    transaction.onabort = () => reject(transaction.error || request.error);
  });
}

/**
 * Deletes the records of `keys`, all or none.
 * @param {readonly IDBValidKey[]} keys
 * @returns {Promise<void>}
 */
export async function remove(keys) {
  const opened = await database();
  return new Promise((resolve, reject) => {
    const transaction = opened.transaction(storeName, "readwrite");
    const objects = transaction.objectStore(storeName);
    for (const key of keys) objects.delete(key);
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(transaction.error);
  });
}
