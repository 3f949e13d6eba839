// Fuzzes the exact reading of a frequency from the command line: any bytes,
// never a crash or undefined behaviour; a value read is greater than zero and
// reduced, and its exact text with "Hz" reads back to the same value; a
// refusal is one short message with nothing in it that could act on a
// terminal.
//
// The first byte chooses the kind (output or input frequency), the rest is
// the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/text_checks.h"
#include "search/frequency_text.h"

namespace {

using fuzzing::ShowsSafely;

[[noreturn]] void Fail(const char* what, std::string_view input, const std::string& detail) {
    fuzzing::Fail("fuzz_read_frequency", what, input, detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    const auto kind = (data[0] & 1) ? search::FrequencyKind::Input : search::FrequencyKind::Output;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const search::FrequencyReading reading = search::ReadFrequency(text, kind);
    if (!reading.ok) {
        if (reading.error.empty() || reading.error.size() > 300) Fail("message empty or too long", text, reading.error);
        if (!ShowsSafely(reading.error)) Fail("message not safe to show", text, reading.error);
        return 0;
    }
    if (reading.hertz <= 0) Fail("a value read is not above zero", text, search::DecimalText(reading.hertz));
    search::Rational reduced = reading.hertz;
    search::Canonicalize(reduced);
    if (search::Num(reduced) != search::Num(reading.hertz) || search::Den(reduced) != search::Den(reading.hertz))
        Fail("a value read is not reduced", text, search::DecimalText(reading.hertz));

    // The exact text reads back, within the reader's own length limits.
    const std::string exact = search::ExactText(reading.hertz);
    if (exact.size() > 900) return 0;
    const search::FrequencyReading back = search::ReadFrequency(exact + " Hz", kind);
    if (!back.ok || back.hertz != reading.hertz)
        Fail("the exact text does not read back", text, exact + " -> " + (back.ok ? search::DecimalText(back.hertz) : back.error));
    return 0;
}
