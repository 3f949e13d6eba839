// The tabs, and the start: the page shows what its address says, and follows
// it when it changes.
"use strict";

// ---- tabs ------------------------------------------------------------------
// Each tab and its fields in the address: changing tabs makes an entry in
// the history, and the back button returns to the tab before.
const tabs = ["plan", "check"];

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
