// The plan tab's limits ("Only plans with…"), each as --where NAME=TEXT, in
// the address only when typed.
"use strict";

const whereFields = ["N31", "N2_HS", "N2_LS", "N1_HS", "NC1_LS", "NC2_LS", "f3", "VCO"];

function whereValues() {
  const values = {};
  for (const name of whereFields) if ($("where-" + name).value !== "") values[name] = $("where-" + name).value;
  return values;
}

// Each limit's message under it, from the reply's fields ("where:N31"); none
// for a limit that reads, or with no fields at all.
function showWhereFields(fields) {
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

// The limits the reply could not read.
function unreadableWhere(fields) {
  return whereFields.filter((name) => fields["where:" + name] && !fields["where:" + name].ok);
}
