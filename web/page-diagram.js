// The block diagram of the selected plan:
// FIN -> ÷N31 -> f3 -> ×N2_HS -> ×N2_LS -> VCO -> ÷N1_HS, then ÷NC1_LS -> F1
// and ÷NC2_LS -> F2: one column of boxes, each arrow labelled with its
// frequency, drawn in the page's colours.
"use strict";

const SVG = "http://www.w3.org/2000/svg";

function svg(tag, attributes, text) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

function frequencyLines(text) {
  const lines = [text + " Hz"];
  if (about[text]) lines.push("≈ " + about[text] + " Hz");
  return lines;
}

// Laid out for the width it gets, in the body's type size: on a wide page
// F2's branch beside F1's, on a narrow one below it.
let lastDiagram = null;

function textWidth(text, font) {
  const context = textWidth.canvas || (textWidth.canvas = document.createElement("canvas").getContext("2d"));
  context.font = font;
  return context.measureText(text).width;
}

function redrawDiagram() {
  if (lastDiagram) drawDiagram(lastDiagram);
}

function drawDiagram(d) {
  lastDiagram = d;
  const host = $("diagram");
  const style = getComputedStyle(host);
  const size = parseFloat(getComputedStyle(document.body).fontSize) || 16;
  const font = (bold) => (bold ? "bold " : "") + size + "px " + style.fontFamily;
  const width = Math.max(200, Math.floor(host.clientWidth || host.parentElement.clientWidth || 530));
  const line = Math.round(size * 1.25);
  const pad = Math.round(size * 0.75);
  const measure = (text, bold) => Math.ceil(textWidth(text, font(bold)));

  const root = svg("svg", {role: "img", class: "plan-diagram", "aria-labelledby": "diagram-title"});
  root.style.fontSize = size + "px";
  root.append(svg("title", {id: "diagram-title"},
    "FIN " + d.FIN + " Hz, divided by N31 " + d.N31 + " to f3 " + d.f3 + " Hz, multiplied by N2_HS " + d.N2_HS +
    " and N2_LS " + d.N2_LS + " to the VCO " + d.VCO + " Hz, divided by N1_HS " + d.N1_HS + ", then by NC1_LS " +
    d.NC1_LS + " to F1 " + d.F1 + " Hz and by NC2_LS " + d.NC2_LS + " to F2 " + d.F2 + " Hz"));
  const defs = svg("defs");
  const marker = svg("marker", {id: "arrow-head", viewBox: "0 0 10 10", refX: "9", refY: "5",
                                markerWidth: "7", markerHeight: "7", orient: "auto-start-reverse"});
  marker.append(svg("path", {d: "M0,0 L10,5 L0,10 z", class: "arrow-head"}));
  defs.append(marker);
  root.append(defs);

  const labels = [["÷", "N31"], ["×", "N2_HS"], ["×", "N2_LS"], ["÷", "N1_HS"], ["÷", "NC1_LS"], ["÷", "NC2_LS"]]
    .map(([op, name]) => op + name + " = " + d[name]);
  const boxW = Math.min(width - 8, Math.max(...labels.map((t) => measure(t, true))) + 2 * pad);
  const boxH = line + 2 * pad;
  const terminalW = (label, value) =>
    Math.min(width - 8, Math.max(measure(label, true), ...frequencyLines(value).map((t) => measure(t))) + 2 * pad);
  const w1 = terminalW("F1", d.F1), w2 = terminalW("F2", d.F2);
  const left = 4;
  const trunk = left + boxW / 2;
  const arrow = Math.round(line * 1.4 + 2 * line);  // room for a name and two lines of value
  // The second branch: beside the first when both fit, else below it.
  const column = Math.max(boxW, w1) + 2 * pad;
  const side = left + column + Math.max(boxW, w2) <= width;

  let y = 4;
  const terminal = (x, top, label, value, w, key) => {
    const lines = frequencyLines(value);
    const h = line * (1 + lines.length) + 2 * pad;
    const g = svg("g", {class: "terminal", "data-node": key});
    g.append(svg("rect", {x, y: top, width: w, height: h, rx: Math.round(size)}));
    g.append(svg("text", {x: x + pad, y: top + pad + line * 0.8, class: "node-label"}, label));
    lines.forEach((text, i) => g.append(svg("text", {x: x + pad, y: top + pad + line * (1.8 + i), class: "value",
                                                       "data-value": i === 0 ? value : ""}, text)));
    root.append(g);
    return h;
  };
  const box = (x, top, op, name, value) => {
    const g = svg("g", {class: "divider", "data-divider": name});
    g.append(svg("rect", {x, y: top, width: boxW, height: boxH, rx: 4}));
    g.append(svg("text", {x: x + pad, y: top + pad + line * 0.8, class: "box-label"}, op + name + " = " + value));
    root.append(g);
  };
  const down = (x, top, length, label, value, key) => {
    root.append(svg("line", {x1: x, y1: top, x2: x, y2: top + length - 2, class: "arrow", "marker-end": "url(#arrow-head)"}));
    if (!label && !value) return;
    const lines = value ? frequencyLines(value) : [];
    const g = svg("g", {class: "arrow-label", "data-arrow": key || ""});
    let ly = top + line;
    const lx = x + pad;
    if (label) { g.append(svg("text", {x: lx, y: ly, class: "arrow-name"}, label)); ly += line; }
    lines.forEach((text, i) => { g.append(svg("text", {x: lx, y: ly, class: "value", "data-value": i === 0 ? value : ""}, text)); ly += line; });
    root.append(g);
  };
  const labelled = (value) => arrow + (frequencyLines(value).length - 2) * line;

  y += terminal(left, y, "FIN", d.FIN, Math.max(boxW, terminalW("FIN", d.FIN)), "FIN");
  down(trunk, y, line * 2, "", "", "");
  y += line * 2;
  box(left, y, "÷", "N31", d.N31);
  y += boxH;
  down(trunk, y, labelled(d.f3), "f3", d.f3, "f3");
  y += labelled(d.f3);
  box(left, y, "×", "N2_HS", d.N2_HS);
  y += boxH;
  down(trunk, y, labelled(d.f3_N2_HS), "f3 × N2_HS", d.f3_N2_HS, "f3_N2_HS");
  y += labelled(d.f3_N2_HS);
  box(left, y, "×", "N2_LS", d.N2_LS);
  y += boxH;
  down(trunk, y, labelled(d.VCO), "VCO", d.VCO, "VCO");
  y += labelled(d.VCO);
  box(left, y, "÷", "N1_HS", d.N1_HS);
  y += boxH;
  const split = labelled(d.VCO_N1_HS) + line;
  down(trunk, y, split, "VCO ÷ N1_HS", d.VCO_N1_HS, "VCO_N1_HS");
  y += split;
  const branchY = y - line * 0.6;
  box(left, y, "÷", "NC1_LS", d.NC1_LS);
  if (side) {
    // NC2_LS to the right of NC1_LS, F2 beside F1.
    const right = left + column;
    const rightTrunk = right + boxW / 2;
    root.append(svg("path", {d: "M" + trunk + "," + branchY + " H" + rightTrunk + " V" + (y - 2), class: "arrow",
                             "marker-end": "url(#arrow-head)"}));
    box(right, y, "÷", "NC2_LS", d.NC2_LS);
    y += boxH;
    down(trunk, y, line * 2, "", "", "");
    down(rightTrunk, y, line * 2, "", "", "");
    y += line * 2;
    const h1 = terminal(left, y, "F1", d.F1, w1, "F1");
    const h2 = terminal(right, y, "F2", d.F2, w2, "F2");
    y += Math.max(h1, h2) + 4;
  } else {
    // F1 first, then a line down the left edge to NC2_LS and F2 below it.
    y += boxH;
    down(trunk, y, line * 2, "", "", "");
    y += line * 2;
    y += terminal(left, y, "F1", d.F1, w1, "F1");
    y += line;
    const edge = Math.min(width - 2, left + Math.max(boxW, w1) + pad);
    root.append(svg("path", {d: "M" + trunk + "," + branchY + " H" + edge + " V" + (y + boxH / 2) +
                             " H" + (left + boxW + 2), class: "arrow", "marker-end": "url(#arrow-head)"}));
    box(left, y, "÷", "NC2_LS", d.NC2_LS);
    y += boxH;
    down(trunk, y, line * 2, "", "", "");
    y += line * 2;
    y += terminal(left, y, "F2", d.F2, w2, "F2") + 4;
  }
  root.setAttribute("viewBox", "0 0 " + width + " " + Math.ceil(y));
  root.setAttribute("width", String(width));
  root.setAttribute("height", String(Math.ceil(y)));
  root.dataset.layout = side ? "side" : "below";
  host.textContent = "";
  host.append(root);
  $("diagram-caption").textContent = "The dividers of the selected plan and the frequency after each.";
}
