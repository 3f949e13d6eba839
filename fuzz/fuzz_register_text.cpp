// Fuzzes the reading of register text (check --registers): any bytes, never
// a crash or undefined behaviour; a refusal is one short message with nothing
// in it that could act on a terminal; what is read decodes to dividers whose
// registers, written again and read back, give the same dividers, and equal
// what was read in every bit of the divider fields.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "report/register_text.h"
#include "fuzz/text_checks.h"
#include "search/registers.h"

namespace {

using fuzzing::ShowsSafely;

[[noreturn]] void Fail(const char* what, std::string_view input, const std::string& detail) {
    fuzzing::Fail("fuzz_register_text", what, input, detail);
}

// The bits of each divider register that belong to a divider field.
const std::map<int, std::uint8_t> kFieldBits = {
    {25, 0xE0}, {31, 0x0F}, {32, 0xFF}, {33, 0xFF}, {34, 0x0F}, {35, 0xFF}, {36, 0xFF},
    {40, 0xEF}, {41, 0xFF}, {42, 0xFF}, {43, 0x07}, {44, 0xFF}, {45, 0xFF},
};

bool SamePlan(const search::Plan& a, const search::Plan& b) {
    return a.N31 == b.N31 && a.N2_HS == b.N2_HS && a.N2_LS == b.N2_LS && a.N1_HS == b.N1_HS &&
           a.NC1_LS == b.NC1_LS && a.NC2_LS == b.NC2_LS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const report::RegisterReading reading = report::ReadRegisterText(text, "fuzz");
    if (!reading.ok) {
        if (reading.error.empty() || reading.error.size() > 400) Fail("message empty or too long", text, reading.error);
        if (!ShowsSafely(reading.error)) Fail("message not safe to show", text, reading.error);
        return 0;
    }
    if (reading.registers.size() != search::DividerRegisterAddresses().size())
        Fail("not every divider register was read", text, std::to_string(reading.registers.size()));

    const search::Plan plan = search::DecodeRegisters(reading.registers);
    const std::vector<search::RegisterValue> written = search::EncodeRegisters(plan);
    for (std::size_t i = 0; i < written.size(); ++i) {
        const auto& r = reading.registers[i];
        const auto& w = written[i];
        if (r.address != w.address || (r.value & kFieldBits.at(r.address)) != w.value)
            Fail("the divider fields do not survive writing", text,
                 std::to_string(r.address) + ": read " + std::to_string(r.value) + ", written " +
                     std::to_string(w.value));
    }
    const report::RegisterReading again = report::ReadRegisterText(report::RegisterText(plan, {}), "again");
    if (!again.ok || !SamePlan(search::DecodeRegisters(again.registers), plan))
        Fail("written register text does not read back", text, again.error);
    return 0;
}
