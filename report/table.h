// Aligned columns for a person: a header row, then one row per entry; every
// column right-aligned to its widest cell, two spaces apart.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/output.h"

namespace report {

class Table {
public:
    explicit Table(std::vector<std::string> header) : header_(std::move(header)), width_(header_.size(), 0) {
        for (std::size_t i = 0; i < header_.size(); ++i) width_[i] = header_[i].size();
    }
    void Add(const std::vector<std::string>& row) {
        for (std::size_t i = 0; i < width_.size(); ++i) Cell(i < row.size() ? std::string_view(row[i]) : std::string_view());
    }
    // The next cell, row by row: a row is its header's count of cells.
    void Cell(std::string_view cell) {
        // The cells of every row end to end in one string, so that a table
        // of a hundred thousand rows costs little more than its text.
        const std::size_t column = ends_.size() % width_.size();
        if (cell.size() > width_[column]) width_[column] = cell.size();
        text_ += cell;
        ends_.push_back(text_.size());
    }
    // A whole number as the next cell.
    void Cell(std::uint64_t n) {
        char digits[20];
        const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        Cell(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    void Write(Output& out) const {
        std::vector<std::string_view> cells(header_.begin(), header_.end());
        WriteRow(cells, out);
        const std::size_t columns = width_.size();
        for (std::size_t at = 0; at < ends_.size(); at += columns) {
            for (std::size_t i = 0; i < columns; ++i) {
                const std::size_t begin = at + i == 0 ? 0 : ends_[at + i - 1];
                cells[i] = std::string_view(text_).substr(begin, ends_[at + i] - begin);
            }
            WriteRow(cells, out);
        }
    }

private:
    void WriteRow(const std::vector<std::string_view>& row, Output& out) const {
        std::string line;
        for (std::size_t i = 0; i < width_.size(); ++i) {
            if (i > 0) line += "  ";
            line.append(width_[i] - row[i].size(), ' ');
            line += row[i];
        }
        line += '\n';
        out << line;
    }

    std::vector<std::string> header_;
    std::vector<std::size_t> width_;
    std::string text_;               // every cell after the header, row by row
    std::vector<std::size_t> ends_;  // where each of those cells ends in text_
};

}  // namespace report
