// Small helpers for the page's other scripts: elements made in one call,
// the readers' messages shown as the user typed them, and an exact value
// with its decimal reading.
"use strict";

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
