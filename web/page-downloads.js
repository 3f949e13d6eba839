// The selected plan's register text copied, and the report downloaded as the
// command line writes it.
"use strict";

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
