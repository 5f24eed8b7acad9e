// commands/text_table.cpp: the cells and group titles of the commands' text tables.
// Needs only the C library's formatting.
#include "commands/text_table.h"

#include <cmath>
#include <cstdio>

std::string table_cell(double value, int width, int decimals) {
    if (!std::isfinite(value)) return table_cell("none", width);
    char text[512]; // NOTE: %f of a large double runs to hundreds of digits
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

std::string table_cell(const char* text, int width) {
    char cell[512];
    std::snprintf(cell, sizeof cell, "%*s", width, text);
    return cell;
}

std::string group_title(const std::string& title, int width, int margin) {
    int dashes = width - margin - static_cast<int>(title.size()) - 2;
    int left = dashes / 2;
    std::string text(static_cast<size_t>(margin), ' ');
    text.append(static_cast<size_t>(left), '-').append(1, ' ').append(title).append(1, ' ');
    return text.append(static_cast<size_t>(dashes - left), '-');
}
