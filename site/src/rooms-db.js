// @ts-check
// What the page keeps for rooms, in an IndexedDB database of its own ("meadow-rooms"), apart from
// the series history so that neither one's upgrade can touch the other:
// - "hosts": one record per room this browser hosts, {code, hostKey, title, createdAt}, key `code`;
// - "outbox": one record per series on its way to a room, key `id` (the series' own id).

const databaseName = "meadow-rooms";
// A later version may add stores or indexes in onupgradeneeded, never drop what is kept.
const databaseVersion = 1;

/** @typedef {"hosts" | "outbox"} StoreName */

/**
 * A room this browser hosts: its key is the only proof of it, so it stays until the host forgets it.
 * @typedef {{ code: string, hostKey: string, title: string, createdAt: string }} HostedRoom
 */

/** @type {Promise<IDBDatabase> | null} */
let opening = null;

/** @returns {Promise<IDBDatabase>} */
function openDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(databaseName, databaseVersion);
    request.onupgradeneeded = () => {
      const names = request.result.objectStoreNames;
      if (!names.contains("hosts")) request.result.createObjectStore("hosts", { keyPath: "code" });
      if (!names.contains("outbox")) request.result.createObjectStore("outbox", { keyPath: "id" });
    };
    request.onsuccess = () => {
      const opened = request.result;
      // Another tab's newer build asks to upgrade: let it, and open again at the next request.
      opened.onversionchange = () => {
        opened.close();
        opening = null;
      };
      resolve(opened);
    };
    request.onerror = (event) => {
      event.preventDefault();
      opening = null;
      reject(request.error);
    };
  });
}

/** @returns {Promise<IDBDatabase>} */
function database() {
  if (!opening) opening = openDatabase();
  return opening;
}

/**
 * One request in a transaction of its own, resolved once the transaction has committed.
 * @template T
 * @param {StoreName} name
 * @param {IDBTransactionMode} mode
 * @param {(store: IDBObjectStore) => IDBRequest<T>} ask
 * @returns {Promise<T>}
 */
async function inStore(name, mode, ask) {
  const opened = await database();
  return new Promise((resolve, reject) => {
    const transaction = opened.transaction(name, mode);
    const request = ask(transaction.objectStore(name));
    transaction.oncomplete = () => resolve(request.result);
    transaction.onabort = () => reject(transaction.error || request.error);
  });
}

/**
 * The records of one store, in their keys' order.
 * @param {StoreName} name
 * @returns {Promise<any[]>}
 */
export const all = (name) => inStore(name, "readonly", (store) => store.getAll());

/**
 * The record under `key`, or undefined.
 * @param {StoreName} name
 * @param {IDBValidKey} key
 * @returns {Promise<any>}
 */
export const get = (name, key) => inStore(name, "readonly", (store) => store.get(key));

/**
 * Keeps `record` under its own key, over one kept there before.
 * @param {StoreName} name
 * @param {object} record
 * @returns {Promise<IDBValidKey>}
 */
export const put = (name, record) => inStore(name, "readwrite", (store) => store.put(record));

/**
 * Deletes the record under `key`; none there is no fault.
 * @param {StoreName} name
 * @param {IDBValidKey} key
 * @returns {Promise<undefined>}
 */
export const remove = (name, key) => inStore(name, "readwrite", (store) => store.delete(key));

/** The rooms this browser hosts. */
export const hostedRooms = {
  /** @returns {Promise<HostedRoom[]>} */
  all: () => all("hosts"),
  /** @param {string} code @returns {Promise<HostedRoom | undefined>} */
  get: (code) => get("hosts", code),
  /** @param {HostedRoom} room */
  keep: (room) => put("hosts", room),
  /** @param {string} code */
  forget: (code) => remove("hosts", code),
};
