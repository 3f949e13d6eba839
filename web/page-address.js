// The address: each tab and its fields in the page's address, read when the
// page opens or the address changes, written as the user types.
"use strict";

// #F1=125MHz&F2=10MHz&FIN=10MHz: only what would break the address is escaped.
const planFields = ["F1", "F2", "FIN"];
// The limits typed (page-where.js) after them: #F1=10&F2=125&FIN=10&NC1_LS=2..

function encodeValue(text) {
  return encodeURIComponent(text).replace(/%2F/gi, "/");
}

function decodeValue(text) {
  try { return decodeURIComponent(text); } catch (e) { return text; }
}

// The check tab's: #view=check&FIN=10MHz&N31=5&... The keys in any case.
const checkFields = ["FIN", "N31", "N2_HS", "N2_LS", "N1_HS", "NC1_LS", "NC2_LS"];
let currentTab = "plan";  // the tab shown (page-start.js)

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
