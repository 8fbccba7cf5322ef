// @ts-check
// A QR code drawn as SVG, for a room's join link wherever the page shows one (the panel's room,
// the host's view).

// The QR code's library (qrcode-generator, from npm), copied into the site by the build; loaded
// only when a QR code is drawn.
const qrModule = "./qrcode-generator.js";

/**
 * The QR code of `text` as an SVG of dark squares on white, with the quiet zone a reader needs.
 * @param {string} text
 * @returns {Promise<SVGSVGElement>}
 */
export async function qrPicture(text) {
  /** @type {{ default: typeof import("qrcode-generator") }} */
  const library = await import(qrModule);
  const code = library.default(0, "M");
  code.addData(text);
  code.make();
  const count = code.getModuleCount();
  const quiet = 4; // modules of white around it
  const side = count + 2 * quiet;
  let path = "";
  for (let row = 0; row < count; ++row) {
    for (let column = 0; column < count; ++column) {
      if (code.isDark(row, column)) path += "M" + (column + quiet) + " " + (row + quiet) + "h1v1h-1z";
    }
  }
  const space = "http://www.w3.org/2000/svg";
  const svg = /** @type {SVGSVGElement} */ (document.createElementNS(space, "svg"));
  svg.setAttribute("viewBox", "0 0 " + side + " " + side);
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", "QR code of the join link");
  svg.setAttribute("shape-rendering", "crispEdges");
  const white = document.createElementNS(space, "rect");
  white.setAttribute("width", String(side));
  white.setAttribute("height", String(side));
  white.setAttribute("fill", "#fff");
  const dark = document.createElementNS(space, "path");
  dark.setAttribute("d", path);
  dark.setAttribute("fill", "#000");
  svg.append(white, dark);
  return svg;
}
