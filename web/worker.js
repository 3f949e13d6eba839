// The worker around the planner's WebAssembly (engine.cpp). It runs after
// the Emscripten glue, which defines createEngine, in the same Blob.
//
// Messages from the page:
//   {type: "init", module: WebAssembly.Module}   once, first
//   {type: "call", id, name: "plan"|"check", args: [strings]}
// Replies:
//   {type: "ready", ms}                          the engine is instantiated
//   {type: "reply", id, reply: "<JSON text>", ms, notes: [stderr lines]}
//   {type: "failed", id, message}                the module trapped
"use strict";

let engine = null;
let notes = [];
const queue = [];

const functions = {
  plan: ["gpsdo_plan", 4],
  check: ["gpsdo_check", 7],
};

function run(message) {
  const [symbol, count] = functions[message.name] || [];
  if (!symbol || message.args.length !== count) {
    postMessage({type: "failed", id: message.id, message: "no such call: " + message.name});
    return;
  }
  notes = [];
  const started = performance.now();
  const pointers = [];
  try {
    // The texts go on the module's heap, which grows as needed: a field of
    // any length (a paste, an address) is read and refused by the reader,
    // never written past the end of the stack. Each goes with its length, so
    // that a NUL in a field is read (and refused) as the byte it is.
    const call = [];
    for (const text of message.args) {
      const length = engine.lengthBytesUTF8(text);
      const pointer = engine._malloc(length + 1);
      if (!pointer) throw new Error("out of memory");
      pointers.push(pointer);
      engine.stringToUTF8(text, pointer, length + 1);
      call.push(pointer, length);
    }
    const reply = engine.UTF8ToString(engine["_" + symbol](...call));
    postMessage({type: "reply", id: message.id, reply, ms: performance.now() - started, notes});
  } catch (e) {
    postMessage({type: "failed", id: message.id, message: String(e && e.message || e)});
  } finally {
    for (const pointer of pointers) engine._free(pointer);
  }
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === "init") {
    const started = performance.now();
    createEngine({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(message.module, imports).then((instance) => receive(instance));
        return {};
      },
      print() {},
      printErr(line) { notes.push(line); },
    }).then((instance) => {
      engine = instance;
      postMessage({type: "ready", ms: performance.now() - started});
      while (queue.length) run(queue.shift());
    });
  } else if (message.type === "call") {
    if (engine) run(message);
    else queue.push(message);
  }
};
