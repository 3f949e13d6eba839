// The page: fields, tables, the diagram and the downloads. Every number it
// shows comes from the planner's WebAssembly (engine.cpp) in a worker; the
// script only reads fields and draws what comes back. The script is the
// page-*.js files, run in the order page.html names them, as classic scripts
// that share one scope. This one, the first, starts the engine.
//
// The engine is Emscripten's script with the WebAssembly inlined as base64.
// The WebAssembly is compiled once here and handed to each worker, so that a
// worker ended in the middle of a search is replaced at once. A page opened
// from file:// cannot start a worker from a script's address: the worker's
// script is a Blob of the engine and worker.js.
"use strict";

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
