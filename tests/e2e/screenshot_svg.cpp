// screenshot-svg OUT.svg
//
// Runs the program in a pseudo-terminal, answers the three prompts of the
// first pass with Enter, waits for the key prompt and writes the screen as
// an SVG image: one <text> element for each run of cells in one colour, a
// cell of fixed size, the classic 16-colour console palette on black, and
// the cursor as an underline block. The same screen gives the same file,
// byte for byte.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/e2e/harness.h"

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;
// Baseline of the text within its cell.
constexpr int kBaseline = 14;
constexpr int kCursorHeight = 3;
constexpr const char* kFontFamily = "DejaVu Sans Mono, Menlo, Consolas, monospace";
constexpr int kFontSize = 15;

constexpr const char* kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

constexpr std::string_view kF1Prompt = "Output Freq 1 , Hz (or MHz < 500) .. ";
constexpr std::string_view kF2Prompt = "       Freq 2               ........ ";
constexpr std::string_view kInputPrompt = "    Input frequency Hz (or MHz if < 800)  ";
constexpr std::string_view kKeyPrompt = "    ...  Q to Quit   Any other key to continue  ...";

// A colour the terminal was left to choose (default or outside the palette)
// is drawn as the console's light grey on black.
const char* ForegroundColour(int colour) { return colour >= 0 && colour < 16 ? kPalette[colour] : kPalette[7]; }
const char* BackgroundColour(int colour) { return colour >= 0 && colour < 16 ? kPalette[colour] : kPalette[0]; }

// The cell's characters as XML character data. A control character, or
// anything else that XML 1.0 cannot carry, becomes U+FFFD.
std::string EscapeCell(const e2e::ScreenCell& cell) {
    if (cell.chars.empty()) return cell.text.empty() ? "" : " ";
    std::string out;
    for (char32_t c : cell.chars) {
        switch (c) {
            case U'&': out += "&amp;"; continue;
            case U'<': out += "&lt;"; continue;
            case U'>': out += "&gt;"; continue;
            case U'"': out += "&quot;"; continue;
            case U'\'': out += "&apos;"; continue;
            default: break;
        }
        bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                       (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            out += "&#xFFFD;";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char ref[16];
            std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(c));
            out += ref;
        }
    }
    return out;
}

// The screen of a session as an SVG document.
std::string RenderSvg(const e2e::Session& s) {
    const int width = s.Columns() * kCellWidth;
    const int height = s.Rows() * kCellHeight;
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
        << "<title>The screen after the typical run</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"" << kPalette[0] << "\"/>\n";

    // Backgrounds other than black, as rectangles under the text.
    for (int row = 1; row <= s.Rows(); ++row) {
        int column = 1;
        while (column <= s.Columns()) {
            int background = s.CellAt(column, row).background;
            int end = column + 1;
            while (end <= s.Columns() && s.CellAt(end, row).background == background) ++end;
            const char* fill = BackgroundColour(background);
            if (std::string_view(fill) != kPalette[0]) {
                svg << "<rect x=\"" << (column - 1) * kCellWidth << "\" y=\"" << (row - 1) * kCellHeight
                    << "\" width=\"" << (end - column) * kCellWidth << "\" height=\"" << kCellHeight
                    << "\" fill=\"" << fill << "\"/>\n";
            }
            column = end;
        }
    }

    svg << "<g font-family=\"" << kFontFamily << "\" font-size=\"" << kFontSize
        << "\" xml:space=\"preserve\">\n";
    for (int row = 1; row <= s.Rows(); ++row) {
        // Trailing blank cells draw nothing.
        int last = s.Columns();
        while (last >= 1 && s.CellAt(last, row).text == " ") --last;
        int column = 1;
        while (column <= last) {
            // Skip leading blanks of a run: a run starts at its first shown
            // character, so its colour is the colour of what is seen.
            if (s.CellAt(column, row).text == " ") {
                ++column;
                continue;
            }
            const char* fill = ForegroundColour(s.CellAt(column, row).foreground);
            int end = column;
            std::string text;
            int cells = 0;
            while (end <= last) {
                e2e::ScreenCell cell = s.CellAt(end, row);
                if (cell.text != " " && std::string_view(ForegroundColour(cell.foreground)) != fill) break;
                text += EscapeCell(cell);
                ++cells;
                ++end;
            }
            // Blanks at the end of the run belong to no colour.
            while (cells > 0 && s.CellAt(column + cells - 1, row).text == " ") {
                text.pop_back();
                --cells;
            }
            svg << "<text x=\"" << (column - 1) * kCellWidth << "\" y=\"" << (row - 1) * kCellHeight + kBaseline
                << "\" textLength=\"" << cells * kCellWidth << "\" lengthAdjust=\"spacingAndGlyphs\" fill=\""
                << fill << "\">" << text << "</text>\n";
            column += cells;
        }
    }
    svg << "</g>\n";

    if (s.CursorVisible()) {
        e2e::CursorPos cursor = s.Cursor();
        svg << "<rect x=\"" << (cursor.column - 1) * kCellWidth << "\" y=\""
            << cursor.row * kCellHeight - kCursorHeight << "\" width=\"" << kCellWidth << "\" height=\""
            << kCursorHeight << "\" fill=\"" << ForegroundColour(s.CellAt(cursor.column, cursor.row).foreground)
            << "\"/>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

// The row just above the cursor holds the key prompt and the cursor waits at
// the start of the row below it.
bool KeyPromptShown(const e2e::Session& s) {
    e2e::CursorPos cursor = s.Cursor();
    return cursor.column == 1 && cursor.row > 1 && s.RowText(cursor.row - 1).starts_with(kKeyPrompt);
}

bool RunTypicalPass(e2e::Session& s) {
    for (std::string_view prompt : {kF1Prompt, kF2Prompt, kInputPrompt}) {
        if (!s.WaitUntil([&] { return s.CursorAfter(prompt) && s.TakesKeysRaw(); })) {
            std::cerr << "screenshot-svg: no prompt \"" << prompt << "\"\n" << s.Dump();
            return false;
        }
        s.Type("\r");
    }
    if (!s.WaitUntil([&] { return KeyPromptShown(s); })) {
        std::cerr << "screenshot-svg: no key prompt\n" << s.Dump();
        return false;
    }
    // Let anything still on its way arrive before the screen is read.
    s.WaitForQuiet();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: screenshot-svg OUT.svg\n";
        return 2;
    }
    e2e::Session s;
    if (!s.Start()) {
        std::cerr << "screenshot-svg: " << s.Error() << "\n";
        return 1;
    }
    if (!RunTypicalPass(s)) return 1;
    std::string svg = RenderSvg(s);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << svg;
    out.close();
    if (!out) {
        std::cerr << "screenshot-svg: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
