// Aligned columns for a person: a header row, then one row per entry; every
// column right-aligned to its widest cell, two spaces apart.
#pragma once

#include <string>
#include <vector>

#include "cli/output.h"

namespace cli {

class Table {
public:
    explicit Table(std::vector<std::string> header) : header_(std::move(header)), width_(header_.size(), 0) {
        for (std::size_t i = 0; i < header_.size(); ++i) width_[i] = header_[i].size();
    }
    void Add(std::vector<std::string> row) {
        for (std::size_t i = 0; i < row.size() && i < width_.size(); ++i)
            if (row[i].size() > width_[i]) width_[i] = row[i].size();
        rows_.push_back(std::move(row));
    }
    void Write(Output& out) const {
        WriteRow(header_, out);
        for (const auto& row : rows_) WriteRow(row, out);
    }

private:
    void WriteRow(const std::vector<std::string>& row, Output& out) const {
        std::string line;
        for (std::size_t i = 0; i < width_.size(); ++i) {
            const std::string& cell = i < row.size() ? row[i] : std::string();
            if (i > 0) line += "  ";
            line.append(width_[i] - cell.size(), ' ');
            line += cell;
        }
        line += '\n';
        out << line;
    }

    std::vector<std::string> header_;
    std::vector<std::size_t> width_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace cli
