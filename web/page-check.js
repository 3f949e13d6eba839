// The check tab: six dividers typed by hand and the reference, checked by the
// engine as the command line's check does.
"use strict";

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
