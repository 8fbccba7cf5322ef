// @ts-check
// A room's code as people type it, from a link, a QR code's link or by hand: the server draws
// codes of six from an alphabet without the letters and digits that are easily mistaken (no O/0,
// I/1/L), and a code may come in small letters, with spaces or dashes between its groups.

export const codeAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
export const codeLength = 6;

const codePattern = new RegExp("^[" + codeAlphabet + "]{" + codeLength + "}$");

/**
 * The room code in `typed` (trimmed, spaces and dashes taken out, in capitals), or null when it is
 * none the server could have drawn.
 * @param {unknown} typed
 * @returns {string | null}
 */
export function roomCodeOf(typed) {
  if (typeof typed !== "string") return null;
  const code = typed.trim().replace(/[\s-]+/g, "").toUpperCase();
  return codePattern.test(code) ? code : null;
}
