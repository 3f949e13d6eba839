// The plan tab: a search for the fields as typed, each field's reading or
// message under it, the status line, and the report shown when it comes.
"use strict";

let planSeq = 0;
let lastPlan = null;  // {reply, report, args}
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
  showWhereFields({});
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
  showWhereFields(fields);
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
      .concat(unreadableWhere(reply.fields));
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
