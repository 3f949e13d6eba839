// The page: fields, tables, the diagram and the downloads. Every number it
// shows comes from the planner's WebAssembly (engine.cpp) in a worker; this
// script only reads fields and draws what comes back.
"use strict";

// ---- the engine in a worker ------------------------------------------------
// The engine is Emscripten's script with the WebAssembly inlined as base64.
// The WebAssembly is compiled once here and handed to each worker, so that a
// worker ended in the middle of a search is replaced at once. A page opened
// from file:// cannot start a worker from a script's address: the worker's
// script is a Blob of the engine and worker.js.

const timings = {pageReady: null, compile: null, lastSearch: null};
window.gpsdoTimings = timings;

const engineSource = document.getElementById("engine-script").textContent;

function inlinedWasm(source) {
  const found = /"data:application\/octet-stream;base64,([A-Za-z0-9+\/=]+)"/.exec(source);
  if (!found) throw new Error("the page holds no WebAssembly");
  const binary = atob(found[1]);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const compileStarted = performance.now();
const wasmModule = Promise.resolve().then(() => WebAssembly.compile(inlinedWasm(engineSource))).then((module) => {
  timings.compile = performance.now() - compileStarted;
  return module;
});
const workerUrl = URL.createObjectURL(new Blob(
  [engineSource, "\n", document.getElementById("worker-script").textContent], {type: "text/javascript"}));

class Cancelled extends Error {}

class Engine {
  constructor() {
    this.waiting = new Map();
    this.nextId = 1;
    this.start();
  }

  start() {
    this.worker = new Worker(workerUrl);
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail("the planner stopped: " + (event.message || "unknown error"));
    };
    const worker = this.worker;
    wasmModule.then((module) => { if (this.worker === worker) worker.postMessage({type: "init", module}); },
                    (e) => this.unusable("this browser cannot run the planner's WebAssembly (" + e.message + ")"));
  }

  // No engine can start here: every call, now and later, fails with why.
  unusable(message) {
    this.broken = message;
    const waiting = [...this.waiting.values()];
    this.waiting.clear();
    for (const w of waiting) w.reject(new Error(message));
  }

  receive(message) {
    if (message.type === "ready") return;
    const waiting = this.waiting.get(message.id);
    if (!waiting) return;
    this.waiting.delete(message.id);
    if (message.type === "reply") {
      waiting.resolve({reply: JSON.parse(message.reply), ms: message.ms, notes: message.notes});
    } else {
      // A trap leaves the module in no state to go on: start afresh.
      waiting.reject(new Error(message.message));
      this.restart();
    }
  }

  fail(message) {
    const waiting = [...this.waiting.values()];
    this.waiting.clear();
    for (const w of waiting) w.reject(new Error(message));
    this.restart();
  }

  busy() { return this.waiting.size > 0; }

  // Ends the worker and whatever it computes, and starts a new one.
  restart() {
    this.worker.terminate();
    const waiting = [...this.waiting.values()];
    this.waiting.clear();
    for (const w of waiting) w.reject(new Cancelled("cancelled"));
    this.start();
  }

  call(name, args) {
    if (this.broken) return Promise.reject(new Error(this.broken));
    return new Promise((resolve, reject) => {
      const id = this.nextId++;
      this.waiting.set(id, {resolve, reject});
      this.worker.postMessage({type: "call", id, name, args});
    });
  }
}

const planEngine = new Engine();
let checkEngine = null;  // started when the check tab is first used

// ---- small helpers ---------------------------------------------------------
const $ = (id) => document.getElementById(id);

function element(tag, attributes, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes || {})) {
    if (v === null || v === undefined || v === false) continue;
    if (k === "class") e.className = v;
    else if (k === "text") e.textContent = v;
    else e.setAttribute(k, v === true ? "" : v);
  }
  for (const c of children) if (c !== null && c !== undefined) e.append(c);
  return e;
}

// ["F1", "F2", "FIN"] -> "F1, F2 and FIN"
function listText(names) {
  return names.length < 2 ? names.join("") : names.slice(0, -1).join(", ") + " and " + names[names.length - 1];
}

let about = {};  // exact text -> decimal reading, from the last reply

// The readers' messages quote the text with every byte outside printable
// ASCII as \xNN, which keeps a terminal safe. Here, where the page shows it
// as text, a run of such bytes that spells visible characters in UTF-8
// ("١٠", "１０", "µ") is shown as those characters; invalid UTF-8, control
// characters and invisible ones (zero-width spaces, direction marks, other
// spaces) keep their escapes, so that the user sees what is there.
const hidden = /[\p{Cc}\p{Cf}\p{Cs}\p{Co}\p{Cn}\p{Z}\p{Default_Ignorable_Code_Point}]/u;

function utf8Characters(bytes) {
  let out = "";
  const escape = (b) => "\\x" + b.toString(16).toUpperCase().padStart(2, "0");
  for (let i = 0; i < bytes.length;) {
    const b = bytes[i];
    const n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    let cp = n === 4 ? b & 0x07 : n === 3 ? b & 0x0F : b & 0x1F;
    let valid = n > 0 && i + n <= bytes.length;
    for (let k = 1; valid && k < n; ++k) {
      const c = bytes[i + k];
      if ((c & 0xC0) !== 0x80) valid = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    valid = valid && !(n === 3 && cp < 0x800) && !(n === 4 && (cp < 0x10000 || cp > 0x10FFFF));
    const ch = valid ? String.fromCodePoint(cp) : "";
    if (valid && !hidden.test(ch)) {
      out += ch;
      i += n;
    } else {
      const count = valid ? n : 1;
      for (let k = 0; k < count; ++k) out += escape(bytes[i + k]);
      i += count;
    }
  }
  return out;
}

function asTyped(message) {
  return String(message).replace(/\\\\|((?:\\x[0-9A-F]{2})+)/g, (token, run) => {
    if (!run) return token;  // an escaped backslash
    const bytes = [];
    for (let i = 0; i < run.length; i += 4) bytes.push(parseInt(run.slice(i + 2, i + 4), 16));
    return utf8Characters(bytes);
  });
}

// An exact value as the command line writes it, with the decimal reading
// beside a fraction: "5000000/3 ≈ 1666666.667".
function exactCell(text, unit) {
  // A fraction may wrap after its slash (printed, where every column must fit).
  const exact = element("span", {class: "exact"});
  text.split("/").forEach((part, i) => {
    if (i > 0) exact.append("/", element("wbr"));
    exact.append(part);
  });
  const cell = element("span", {class: "exact-value"}, exact);
  if (about[text]) cell.append(element("span", {class: "about", text: "≈ " + about[text]}));
  if (unit) cell.append(element("span", {class: "unit", text: " " + unit}));
  return cell;
}

// ---- the address -----------------------------------------------------------
// #F1=125MHz&F2=10MHz&FIN=10MHz: only what would break the address is escaped.
const planFields = ["F1", "F2", "FIN"];
// The plan tab's limits ("Only plans with…"), each as --where NAME=TEXT, in
// the address only when typed: #F1=10&F2=125&FIN=10&NC1_LS=2..
const whereFields = ["N31", "N2_HS", "N2_LS", "N1_HS", "NC1_LS", "NC2_LS", "f3", "VCO"];

function whereValues() {
  const values = {};
  for (const name of whereFields) if ($("where-" + name).value !== "") values[name] = $("where-" + name).value;
  return values;
}

function encodeValue(text) {
  return encodeURIComponent(text).replace(/%2F/gi, "/");
}

function decodeValue(text) {
  try { return decodeURIComponent(text); } catch (e) { return text; }
}

// The check tab's: #view=check&FIN=10MHz&N31=5&... The keys in any case.
const checkFields = ["FIN", "N31", "N2_HS", "N2_LS", "N1_HS", "NC1_LS", "NC2_LS"];

function readHash() {
  const values = {};
  const unknown = [];
  let view = "plan";
  for (const part of location.hash.replace(/^#/, "").split("&")) {
    if (part === "") continue;
    const eq = part.indexOf("=");
    const key = decodeValue(eq < 0 ? part : part.slice(0, eq));
    const value = eq < 0 ? "" : decodeValue(part.slice(eq + 1));
    if (key.toLowerCase() === "view" && ["plan", "check"].includes(value.toLowerCase())) {
      view = value.toLowerCase();
      continue;
    }
    const name = [...new Set([...planFields, ...checkFields, ...whereFields])].find((n) => n.toLowerCase() === key.toLowerCase());
    if (name) values[name] = value;
    else unknown.push(key);
  }
  return {view, values, unknown};
}

function hashOfFields() {
  if (currentTab === "check")
    return "#view=check&" + checkFields.map((name) => name + "=" + encodeValue($("check-" + name).value)).join("&");
  const where = Object.entries(whereValues()).map(([name, text]) => "&" + name + "=" + encodeValue(text)).join("");
  return "#" + planFields.map((name) => name + "=" + encodeValue($(name).value)).join("&") + where;
}

let unknownKeys = [];

function fillFromHash() {
  const {view, values, unknown} = readHash();
  unknownKeys = unknown;
  if (view === "check") {
    for (const name of checkFields) $("check-" + name).value = values[name] || "";
  } else {
    for (const name of planFields) $(name).value = values[name] || "";
    for (const name of whereFields) $("where-" + name).value = values[name] || "";
    // Limits in the address are shown; without any the section stays as it was.
    if (whereFields.some((name) => values[name])) $("where").open = true;
  }
  return view;
}

// Typing into a field replaces the address's entry; the first change after
// the field was left (or Enter) makes a new one, so the back button returns
// to the inputs before each edit.
let editing = false;

function updateAddress() {
  const hash = hashOfFields();
  if (hash === location.hash) return;
  if (editing) {
    location.replace(hash);
  } else {
    location.hash = hash;
    editing = true;
  }
}

// ---- the plan tab ----------------------------------------------------------
let planSeq = 0;
let lastPlan = null;  // {reply, report, args}
let selected = null;  // {list: "best"|"near", rank}
let searchingTimer = 0;

function setStatus(text, kind, took) {
  const status = $("status");
  status.textContent = text;
  if (took) status.append(element("span", {class: "took", text: took}));
  status.className = "status" + (kind ? " " + kind : "");
}

// While a search runs, what is shown is for the inputs before: it is marked
// as old (and cannot be picked from or downloaded) until the new report
// replaces it.
function markStale(stale) {
  const results = $("results");
  results.classList.toggle("stale", stale);
  results.inert = stale;
  if (stale) results.setAttribute("aria-busy", "true");
  else results.removeAttribute("aria-busy");
  if (!stale) $("stale-note").hidden = true;
  for (const name of planFields) $(name + "-value").classList.toggle("stale", stale);
  for (const id of ["download-json", "download-csv"]) $(id).disabled = stale;
}

const pageTitle = document.title;

async function runPlan() {
  const seq = ++planSeq;
  const inputs = planFields.map((name) => $(name).value);
  const args = [...inputs, JSON.stringify(whereValues())];
  // The inputs in the title too, for the history list and the tabs.
  document.title = inputs.every((a) => a.trim() === "") ? pageTitle
    : args[0].trim() + ", " + args[1].trim() + " from " + args[2].trim() + " · gpsdo-dividers";
  if (inputs.every((a) => a.trim() === "")) {
    clearPlan();
    markStale(false);
    setStatus("Type F1, F2 and FIN to see the plans.");
    document.body.dataset.state = "idle";
    return;
  }
  document.body.dataset.state = "searching";
  markStale(true);
  if (planEngine.busy()) {
    planEngine.restart();  // the search in flight is for inputs gone
    document.body.dataset.restarts = String((+document.body.dataset.restarts || 0) + 1);
  }
  clearTimeout(searchingTimer);
  // Said after a moment, so that a quick search shows no flicker.
  searchingTimer = setTimeout(() => {
    if (seq !== planSeq) return;
    setStatus("Searching…", "busy");
    $("stale-note").hidden = $("results").hidden;
  }, 150);
  const started = performance.now();
  let result;
  try {
    result = await planEngine.call("plan", args);
  } catch (e) {
    if (e instanceof Cancelled || seq !== planSeq) return;
    clearTimeout(searchingTimer);
    clearPlan();
    markStale(false);
    setStatus("The search failed: " + e.message + ".", "failure");
    document.body.dataset.state = "done";
    return;
  }
  if (seq !== planSeq) return;
  clearTimeout(searchingTimer);
  timings.lastSearch = {engineMs: result.ms, roundTripMs: performance.now() - started, args};
  showPlan(result, args);
  markStale(false);
  if (timings.pageReady === null) timings.pageReady = performance.now();
  document.body.dataset.state = "done";
}

function clearPlan() {
  lastPlan = null;
  $("results").hidden = true;
  for (const name of planFields) {
    $(name + "-value").textContent = "";
    $(name + "-error").textContent = "";
    $(name).removeAttribute("aria-invalid");
  }
  for (const name of whereFields) {
    $("where-" + name + "-error").textContent = "";
    $("where-" + name).removeAttribute("aria-invalid");
  }
}

function showFields(fields) {
  for (const name of planFields) {
    const f = fields[name];
    const input = $(name);
    const reading = $(name + "-value");
    const error = $(name + "-error");
    reading.textContent = "";
    error.textContent = "";
    if (f.ok) {
      input.removeAttribute("aria-invalid");
      reading.append(exactCell(f.hertz, "Hz"));
    } else if (input.value.trim() === "") {
      input.removeAttribute("aria-invalid");  // not wrong, only not there yet
    } else {
      input.setAttribute("aria-invalid", "true");
      error.textContent = asTyped(f.error);
    }
  }
  for (const name of whereFields) {
    const f = fields["where:" + name];
    const input = $("where-" + name);
    const error = $("where-" + name + "-error");
    error.textContent = "";
    if (f && !f.ok) {
      input.setAttribute("aria-invalid", "true");
      error.textContent = asTyped(f.error);
    } else {
      input.removeAttribute("aria-invalid");
    }
  }
}

function showPlan(result, args) {
  const reply = result.reply;
  about = reply.about || {};
  if (reply.fields) showFields(reply.fields);
  if (!reply.ok) {
    lastPlan = null;
    $("results").hidden = true;
    if (reply.failure) {
      setStatus("The search stopped: " + asTyped(reply.failure) + ".", "failure");
      return;
    }
    const empty = planFields.filter((name) => $(name).value.trim() === "");
    const unreadable = planFields.filter((name) => !reply.fields[name].ok && !empty.includes(name))
      .concat(whereFields.filter((name) => reply.fields["where:" + name] && !reply.fields["where:" + name].ok));
    if (unreadable.some((name) => whereFields.includes(name))) $("where").open = true;
    setStatus(unreadable.length ? listText(unreadable) + ": cannot be read, see the message under it."
                                : "Type " + listText(empty) + " to see the plans.");
    return;
  }
  const report = JSON.parse(reply.json);
  lastPlan = {reply, report, args};
  const ms = result.ms < 10 ? result.ms.toFixed(1) : Math.round(result.ms);
  const took = " Searched in " + ms + " ms.";
  setStatus(reply.captions.summary, report.exact_plans > 0 ? "" : "none", took);
  if (unknownKeys.length) {
    $("status").append(element("span", {class: "note", text: " The address's " + listText(unknownKeys.map((k) => JSON.stringify(asTyped(k)))) +
      (unknownKeys.length === 1 ? " is" : " are") + " not a field here and " + (unknownKeys.length === 1 ? "was" : "were") + " left out."}));
  }
  showBest(report, reply.captions);
  showNear(report, reply.captions);
  showSettings(report, reply.captions);
  const where = Object.entries(JSON.parse(args[3])).map(([name, text]) => " --where " + shellWord(name + "=" + text));
  $("download-command").textContent = "gpsdo-dividers plan " + args.slice(0, 3).map(shellWord).join(" ") + where.join("");
  $("results").hidden = false;
  updateScrollHints();
  const first = report.best.length ? {list: "best", rank: 1} : report.near && report.near.length ? {list: "near", rank: 1} : null;
  select(first);
}

// A field's text as a word for a POSIX shell.
function shellWord(text) {
  return /^[A-Za-z0-9._\/+-]+$/.test(text) ? text : "'" + text.replace(/'/g, "'\\''") + "'";
}

const planColumns = [
  ["f3 (Hz)", (p) => exactCell(p.f3)], ["N31", (p) => p.N31], ["N2_HS", (p) => p.N2_HS],
  ["N2_LS", (p) => p.N2_LS], ["N1_HS", (p) => p.N1_HS], ["NC1_LS", (p) => p.NC1_LS],
  ["NC2_LS", (p) => p.NC2_LS], ["VCO (Hz)", (p) => exactCell(p.VCO)],
];

function fillTable(table, columns, rows) {
  table.textContent = "";
  const head = element("tr");
  for (const [title] of columns) head.append(element("th", {scope: "col", text: title}));
  table.append(element("thead", null, head));
  const body = element("tbody");
  rows.forEach((row, i) => {
    const tr = element("tr");
    columns.forEach(([, cell], c) => {
      const value = cell(row, i);
      const td = element(c === 0 ? "th" : "td", c === 0 ? {scope: "row"} : null);
      td.append(typeof value === "object" ? value : String(value));
      tr.append(td);
    });
    body.append(tr);
  });
  table.append(body);
}

// The rank cell of a list one can pick from: a radio button, so that the
// arrow keys move the selection along the list.
function rankCell(list) {
  return ["rank", (p, i) => {
    const id = list + "-pick-" + (i + 1);
    const radio = element("input", {type: "radio", name: "pick", id, value: list + ":" + (i + 1),
                                    "aria-label": (list === "best" ? "Exact plan " : "Nearest plan ") + (i + 1)});
    radio.addEventListener("change", () => { if (radio.checked) select({list, rank: i + 1}); });
    return element("label", {for: id, class: "rank"}, radio, element("span", {class: "number", text: String(i + 1)}));
  }];
}

// The captions come with the report, worded as the command line's text
// report words them.
function showBest(report, captions) {
  const section = $("best-section");
  section.hidden = report.exact_plans === 0;
  if (section.hidden) return;
  $("best-caption").textContent = captions.best;
  fillTable($("best-table"), [rankCell("best"), ...planColumns], report.best);
}

function showNear(report, captions) {
  const section = $("near-section");
  section.hidden = !report.near;
  if (section.hidden) return;
  $("near-caption").textContent = captions.near;
  if (report.near.length === 0) {
    $("near-table").textContent = "";
    return;
  }
  fillTable($("near-table"), [rankCell("near"), ["error (ppb)", (p) => p.error_ppb], ...planColumns,
    ["F1' (Hz)", (p) => exactCell(p.F1_actual)], ["F2' (Hz)", (p) => exactCell(p.F2_actual)]], report.near);
}

function showSettings(report, captions) {
  const section = $("settings-section");
  section.hidden = report.exact_plans === 0;
  if (section.hidden) return;
  $("settings-caption").textContent = captions.settings;
  fillTable($("settings-table"), [
    ["rank", (s, i) => i + 1], ["N1_HS", (s) => s.N1_HS], ["NC1_LS", (s) => s.NC1_LS], ["NC2_LS", (s) => s.NC2_LS],
    ["VCO (Hz)", (s) => exactCell(s.VCO)], ["inputs", (s) => s.plans], ["f3 (Hz)", (s) => exactCell(s.best.f3)],
    ["N31", (s) => s.best.N31], ["N2_HS", (s) => s.best.N2_HS], ["N2_LS", (s) => s.best.N2_LS],
  ], report.output_settings);
}

function select(choice) {
  selected = choice;
  const section = $("selected-section");
  section.hidden = !choice;
  if (!choice) return;
  const entry = lastPlan.reply[choice.list][choice.rank - 1];
  const radio = $(choice.list + "-pick-" + choice.rank);
  if (radio) radio.checked = true;
  for (const tr of document.querySelectorAll("#best-table tbody tr, #near-table tbody tr")) tr.classList.remove("picked");
  if (radio) radio.closest("tr").classList.add("picked");
  $("selected-heading").textContent = (choice.list === "best" ? "Exact plan " : "Nearest plan ") + choice.rank;
  $("registers").textContent = entry.registers;
  $("copy-status").textContent = "";
  drawDiagram(entry.diagram);
}

// ---- the block diagram -----------------------------------------------------
// FIN -> ÷N31 -> f3 -> ×N2_HS -> ×N2_LS -> VCO -> ÷N1_HS, then ÷NC1_LS -> F1
// and ÷NC2_LS -> F2: one column of boxes, each arrow labelled with its
// frequency, drawn in the page's colours.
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

// ---- copy and downloads ----------------------------------------------------
$("copy-registers").addEventListener("click", async () => {
  const text = $("registers").textContent;
  const status = $("copy-status");
  try {
    await navigator.clipboard.writeText(text);
    status.textContent = "Copied.";
  } catch (e) {
    // Without the clipboard: select the text for Ctrl+C.
    const range = document.createRange();
    range.selectNodeContents($("registers"));
    const selection = getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    status.textContent = document.execCommand && document.execCommand("copy") ? "Copied." : "Selected: press Ctrl+C to copy.";
  }
});

function download(text, name, type) {
  const url = URL.createObjectURL(new Blob([text], {type}));
  const a = element("a", {href: url, download: name});
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// gpsdo-dividers-plan-125MHz-10MHz-10MHz.json: the inputs in the name, each
// cut to what a file name on any system can hold ("200/3" as "200_3").
function downloadName(args, extension) {
  const part = (text) => text.trim().replace(/[^A-Za-z0-9.+-]+/g, "_").slice(0, 40) || "_";
  return "gpsdo-dividers-plan-" + args.slice(0, 3).map(part).join("-") + "." + extension;
}

// Only the report of the fields as they are now: never one left from before.
function currentPlan() {
  if (!lastPlan || document.body.dataset.state === "searching") return null;
  return planFields.every((name, i) => $(name).value === lastPlan.args[i]) &&
    JSON.stringify(whereValues()) === lastPlan.args[3] ? lastPlan : null;
}

$("download-json").addEventListener("click", () => {
  const plan = currentPlan();
  if (plan) download(plan.reply.json, downloadName(plan.args, "json"), "application/json");
});
$("download-csv").addEventListener("click", () => {
  const plan = currentPlan();
  if (plan) download(plan.reply.csv, downloadName(plan.args, "csv"), "text/csv");
});

// ---- tables wider than their box ---------------------------------------
// A table that does not fit scrolls in its box; the box then takes the
// focus (the arrow keys scroll it) and a line under it says how many
// columns are out of sight.
function updateScrollHints() {
  for (const name of ["best", "near", "settings"]) {
    const wrap = $(name + "-wrap");
    const hint = $(name + "-hint");
    const scrolls = !wrap.closest("[hidden]") && wrap.scrollWidth > wrap.clientWidth + 1;
    wrap.classList.toggle("scrolls", scrolls);
    if (scrolls) {
      wrap.tabIndex = 0;
      wrap.setAttribute("role", "region");
      wrap.setAttribute("aria-label", $(name + "-heading").textContent + " (table, scrolls sideways)");
    } else {
      for (const a of ["tabindex", "role", "aria-label"]) wrap.removeAttribute(a);
    }
    hint.hidden = !scrolls;
    if (!scrolls) continue;
    const box = wrap.getBoundingClientRect();
    const heads = [...wrap.querySelectorAll("thead th")];
    const out = heads.filter((th) => {
      const r = th.getBoundingClientRect();
      return r.right > box.right + 1 || r.left < box.left - 1;
    }).length;
    hint.textContent = out > 0
      ? "Scroll the table sideways for " + (out === 1 ? "1 more column" : out + " more columns") + " (" + heads.length +
        " in all)."
      : "Scroll the table sideways to see all of its values.";
  }
}

for (const name of ["best", "near", "settings"]) {
  $(name + "-wrap").addEventListener("scroll", () => updateScrollHints(), {passive: true});
}
window.addEventListener("resize", () => { updateScrollHints(); if (selected) redrawDiagram(); });

// ---- the check tab ---------------------------------------------------------
// Each field's message under it. A field left empty is not wrong until the
// user asks for the check (Enter, the Check button) or has filled the rest.
let checkSeq = 0;
let checkAsked = false;

const checkNeeded = {
  FIN: "Type the reference frequency FIN (for example 10MHz).",
  N31: "Type N31, a whole number.", N2_HS: "Type N2_HS, a whole number.", N2_LS: "Type N2_LS, a whole number.",
  N1_HS: "Type N1_HS, a whole number.", NC1_LS: "Type NC1_LS, a whole number.",
};

// A divider as typed, without the spaces around it.
function dividerText(text) { return text.replace(/^[ \u00a0\u202f\u2009]+|[ \u00a0\u202f\u2009]+$/g, ""); }

function showCheckFields(fields) {
  const required = checkFields.filter((name) => name !== "NC2_LS");
  const empty = required.filter((name) => fields[name] && fields[name].empty);
  const showEmpty = checkAsked || empty.length === 1 && required.every((n) => empty.includes(n) || !fields[n].empty);
  for (const name of checkFields) {
    const f = fields[name] || {ok: true};
    const input = $("check-" + name);
    const error = $("check-" + name + "-error");
    let message = "";
    if (!f.ok && f.error) message = asTyped(f.error);
    else if (!f.ok && f.empty && showEmpty) message = checkNeeded[name];
    error.textContent = message;
    if (message) input.setAttribute("aria-invalid", "true");
    else input.removeAttribute("aria-invalid");
  }
}

async function runCheck() {
  const seq = ++checkSeq;
  const args = checkFields.map((name) => name === "FIN" ? $("check-FIN").value : dividerText($("check-" + name).value));
  $("check-error").textContent = "";
  if (args.every((a) => a.trim() === "")) {
    checkAsked = false;
    showCheckFields({});
    $("check-result").hidden = true;
    document.body.dataset.checked = String(seq);
    return;
  }
  if (!checkEngine) checkEngine = new Engine();
  let result;
  try {
    result = await checkEngine.call("check", args);
  } catch (e) {
    if (e instanceof Cancelled || seq !== checkSeq) return;
    $("check-error").textContent = "The check failed: " + e.message + ".";
    $("check-result").hidden = true;
    document.body.dataset.checked = String(seq);
    return;
  }
  if (seq !== checkSeq) return;
  document.body.dataset.checked = String(seq);
  const reply = result.reply;
  showCheckFields(reply.fields || {});
  if (!reply.ok) {
    if (reply.failure) $("check-error").textContent = "The check stopped: " + asTyped(reply.failure) + ".";
    $("check-result").hidden = true;
    return;
  }
  const check = JSON.parse(reply.json);
  const list = $("broken");
  list.textContent = "";
  for (const rule of check.broken) list.append(element("li", {text: rule}));
  $("check-summary").textContent = check.broken.length === 0 ? "Every rule holds."
    : check.broken.length === 1 ? "1 broken rule:" : check.broken.length + " broken rules:";
  $("check-summary").className = "status" + (check.broken.length ? " none" : "");
  $("check-text").textContent = reply.text;
  $("check-result").hidden = false;
}

for (const name of checkFields) {
  const input = $("check-" + name);
  input.addEventListener("input", () => { updateAddress(); runCheck(); });
  input.addEventListener("change", () => { editing = false; });
}
$("check-form").addEventListener("submit", (e) => {
  e.preventDefault();
  editing = false;
  checkAsked = true;
  runCheck();
});

$("check-selected").addEventListener("click", () => {
  if (!lastPlan || !selected) return;
  const d = lastPlan.reply[selected.list][selected.rank - 1].diagram;
  $("check-FIN").value = lastPlan.args[2];
  for (const name of checkFields.slice(1)) $("check-" + name).value = String(d[name]);
  checkAsked = true;
  switchTab("check");
  runCheck();
  $("check-FIN").focus();
});

// ---- tabs ------------------------------------------------------------------
// Each tab and its fields in the address: changing tabs makes an entry in
// the history, and the back button returns to the tab before.
const tabs = ["plan", "check"];
let currentTab = "plan";

function showTab(name) {
  currentTab = name;
  for (const t of tabs) {
    const tab = $("tab-" + t);
    const on = t === name;
    tab.setAttribute("aria-selected", on ? "true" : "false");
    tab.tabIndex = on ? 0 : -1;
    $("panel-" + t).hidden = !on;
  }
  if (name === "plan") { updateScrollHints(); redrawDiagram(); }
}

function switchTab(name) {
  if (name === currentTab) return;
  showTab(name);
  editing = false;
  updateAddress();
  editing = false;
}

for (const t of tabs) {
  const tab = $("tab-" + t);
  tab.addEventListener("click", () => switchTab(t));
  tab.addEventListener("keydown", (e) => {
    const i = tabs.indexOf(t);
    let next = null;
    if (e.key === "ArrowRight") next = tabs[(i + 1) % tabs.length];
    else if (e.key === "ArrowLeft") next = tabs[(i + tabs.length - 1) % tabs.length];
    else if (e.key === "Home") next = tabs[0];
    else if (e.key === "End") next = tabs[tabs.length - 1];
    if (next) {
      e.preventDefault();
      switchTab(next);
      $("tab-" + next).focus();
    }
  });
}

// ---- start -----------------------------------------------------------------
for (const input of [...planFields.map((name) => $(name)), ...whereFields.map((name) => $("where-" + name))]) {
  input.addEventListener("input", () => { updateAddress(); runPlan(); });
  input.addEventListener("change", () => { editing = false; });
}
$("plan-form").addEventListener("submit", (e) => { e.preventDefault(); editing = false; });
$("where-form").addEventListener("submit", (e) => { e.preventDefault(); editing = false; });

// What the address says: the tab, its fields, and for the plan tab its plans.
function followAddress() {
  editing = false;
  const view = fillFromHash();
  showTab(view);
  if (view === "check") runCheck();
  else runPlan();
}

window.addEventListener("hashchange", () => {
  if (location.hash === hashOfFields()) return;  // our own change
  followAddress();
});

followAddress();
if (currentTab === "check") runPlan();
