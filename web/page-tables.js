// The report's tables (the best plans, the nearest, the output settings),
// the plan picked from them, and the tables wider than their box.
"use strict";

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

let selected = null;  // {list: "best"|"near", rank}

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
