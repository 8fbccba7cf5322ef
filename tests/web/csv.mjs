// What the tests read back of the page's CSV downloads (history.js writes them).
import assert from "node:assert/strict";

// RFC 4180: fields separated by commas, lines by CRLF, a quoted field's quotes doubled.
export function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') field += text[++i];
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') {
      quoted = true;
    } else if (c === ",") {
      row.push(field);
      field = "";
    } else if (c === "\r" && text[i + 1] === "\n") {
      row.push(field);
      rows.push(row);
      row = [];
      field = "";
      ++i;
    } else {
      assert.ok(c !== "\n" && c !== "\r", `a bare line break at ${i}`);
      field += c;
    }
  }
  assert.equal(field + row.join(""), "", "the last line ends in CRLF");
  return rows;
}

// The rows after the header line, each as { column: value }.
export function csvRecords(text) {
  const [header, ...rows] = parseCsv(text);
  return rows.map((cells) => Object.fromEntries(header.map((name, k) => [name, cells[k]])));
}
