#include "console/case_table.h"

#include <cstdint>

namespace console {
namespace {

// The upper-case forms that are one code: ranges of lower-case letters and
// how each maps.
struct CaseRange {
    char16_t first;
    char16_t last;
    enum Kind : uint8_t {
        Offset,    // every code in the range: code + delta
        OddPairs,  // odd codes: code - 1 (upper case even, lower case odd)
        EvenPairs  // even codes: code - 1 (upper case odd, lower case even)
    } kind;
    int delta;
};

constexpr CaseRange kCaseRanges[] = {
    {0x0061, 0x007A, CaseRange::Offset, -32},  // a..z
    {0x00B5, 0x00B5, CaseRange::Offset, 0x039C - 0x00B5},  // micro sign
    {0x00E0, 0x00F6, CaseRange::Offset, -32},  // à..ö
    {0x00F8, 0x00FE, CaseRange::Offset, -32},  // ø..þ
    {0x00FF, 0x00FF, CaseRange::Offset, 0x0178 - 0x00FF},  // ÿ
    {0x0100, 0x012F, CaseRange::OddPairs, 0},
    {0x0131, 0x0131, CaseRange::Offset, 0x0049 - 0x0131},  // dotless i
    {0x0132, 0x0137, CaseRange::OddPairs, 0},
    {0x0139, 0x0148, CaseRange::EvenPairs, 0},
    {0x014A, 0x0177, CaseRange::OddPairs, 0},
    {0x0179, 0x017E, CaseRange::EvenPairs, 0},
    {0x017F, 0x017F, CaseRange::Offset, 0x0053 - 0x017F},  // long s
    {0x0180, 0x0180, CaseRange::Offset, 0x0243 - 0x0180},
    {0x0182, 0x0185, CaseRange::OddPairs, 0},
    {0x0188, 0x0188, CaseRange::Offset, -1},
    {0x018C, 0x018C, CaseRange::Offset, -1},
    {0x0192, 0x0192, CaseRange::Offset, -1},
    {0x0199, 0x0199, CaseRange::Offset, -1},
    {0x01A0, 0x01A5, CaseRange::OddPairs, 0},
    {0x01A8, 0x01A8, CaseRange::Offset, -1},
    {0x01AD, 0x01AD, CaseRange::Offset, -1},
    {0x01B0, 0x01B0, CaseRange::Offset, -1},
    {0x01B4, 0x01B4, CaseRange::Offset, -1},
    {0x01B6, 0x01B6, CaseRange::Offset, -1},
    {0x01B9, 0x01B9, CaseRange::Offset, -1},
    {0x01BD, 0x01BD, CaseRange::Offset, -1},
    {0x01C5, 0x01C5, CaseRange::Offset, -1},  // Dž
    {0x01C6, 0x01C6, CaseRange::Offset, -2},  // dž
    {0x01C8, 0x01C8, CaseRange::Offset, -1},  // Lj
    {0x01C9, 0x01C9, CaseRange::Offset, -2},  // lj
    {0x01CB, 0x01CB, CaseRange::Offset, -1},  // Nj
    {0x01CC, 0x01CC, CaseRange::Offset, -2},  // nj
    {0x01CD, 0x01DC, CaseRange::EvenPairs, 0},
    {0x01DD, 0x01DD, CaseRange::Offset, 0x018E - 0x01DD},
    {0x01DE, 0x01EF, CaseRange::OddPairs, 0},
    {0x01F2, 0x01F2, CaseRange::Offset, -1},  // Dz
    {0x01F3, 0x01F3, CaseRange::Offset, -2},  // dz
    {0x01F4, 0x01F5, CaseRange::OddPairs, 0},
    {0x01F8, 0x021F, CaseRange::OddPairs, 0},
    {0x0222, 0x0233, CaseRange::OddPairs, 0},
    {0x0246, 0x024F, CaseRange::OddPairs, 0},
    {0x0371, 0x0373, CaseRange::OddPairs, 0},
    {0x0377, 0x0377, CaseRange::Offset, -1},
    {0x037B, 0x037D, CaseRange::Offset, 0x03FD - 0x037B},
    {0x03AC, 0x03AC, CaseRange::Offset, 0x0386 - 0x03AC},
    {0x03AD, 0x03AF, CaseRange::Offset, 0x0388 - 0x03AD},
    {0x03B1, 0x03C1, CaseRange::Offset, -32},  // α..ρ
    {0x03C2, 0x03C2, CaseRange::Offset, 0x03A3 - 0x03C2},  // final sigma
    {0x03C3, 0x03CB, CaseRange::Offset, -32},  // σ..ϋ
    {0x03CC, 0x03CC, CaseRange::Offset, 0x038C - 0x03CC},
    {0x03CD, 0x03CE, CaseRange::Offset, 0x038E - 0x03CD},
    {0x03D8, 0x03EF, CaseRange::OddPairs, 0},
    {0x0430, 0x044F, CaseRange::Offset, -32},  // а..я
    {0x0450, 0x045F, CaseRange::Offset, -80},  // ѐ..џ
    {0x0460, 0x0481, CaseRange::OddPairs, 0},
    {0x048A, 0x04BF, CaseRange::OddPairs, 0},
    {0x04C1, 0x04CE, CaseRange::EvenPairs, 0},
    {0x04CF, 0x04CF, CaseRange::Offset, 0x04C0 - 0x04CF},
    {0x04D0, 0x052F, CaseRange::OddPairs, 0},
    {0x0561, 0x0586, CaseRange::Offset, -48},  // Armenian
    {0x1E00, 0x1E95, CaseRange::OddPairs, 0},
    {0x1EA0, 0x1EFF, CaseRange::OddPairs, 0},
    {0x2170, 0x217F, CaseRange::Offset, -16},  // small Roman numerals
    {0x24D0, 0x24E9, CaseRange::Offset, -26},  // circled small letters
    {0xFF41, 0xFF5A, CaseRange::Offset, -32},  // fullwidth a..z
};

}  // namespace

char16_t UpperOf(char16_t c) {
    for (const CaseRange& range : kCaseRanges) {
        if (c < range.first) break;  // the table is in ascending order
        if (c > range.last) continue;
        switch (range.kind) {
            case CaseRange::Offset:
                return static_cast<char16_t>(c + range.delta);
            case CaseRange::OddPairs:
                return (c & 1) ? static_cast<char16_t>(c - 1) : c;
            case CaseRange::EvenPairs:
                return (c & 1) ? c : static_cast<char16_t>(c - 1);
        }
    }
    return c;
}

Text ToUpper(TextView text) {
    Text upper(text);
    for (char16_t& c : upper) c = UpperOf(c);
    return upper;
}

}  // namespace console
