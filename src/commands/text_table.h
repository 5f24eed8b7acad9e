// commands/text_table.h: the cells and group titles of the commands' text tables, in
// fixed-width columns.
#pragma once

#include <string>

// A figure right-aligned in width columns with decimals places; "none" when it is not a finite
// number (an event never reached).
std::string table_cell(double value, int width, int decimals);
// A text right-aligned in width columns.
std::string table_cell(const char* text, int width);

// A title centred in dashes over width columns, after margin blanks: " --- head end ---"
// over the columns that it names.
std::string group_title(const std::string& title, int width, int margin);
