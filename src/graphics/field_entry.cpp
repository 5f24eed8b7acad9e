// graphics/field_entry.cpp: field entry on the graphics screen, key by key, with Backspace.
// Needs the panel mapping for the field's place and the console for the keys.
#include "graphics/field_entry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/graphics.h"

namespace {

constexpr signed char ENTER = 13;
constexpr signed char BACKSPACE = 8;

// NOTE: codes are taken as signed 8-bit characters, so codes 128 to 255 are negative and
// fail every range below.
signed char next_key() {
    return static_cast<signed char>(read_key());
}

void draw_entry(PixelPoint at, const char* text) {
    if (at.defined) out_text_xy(at.column, at.row, text);
}

// Backspace: erase the whole entry in the fill colour, cut it by one and draw it again in
// the border colour.  Returns the character removed.
char erase_last(const Panel& panel, PixelPoint at, char* entry, int& count) {
    --count;
    set_colour(panel.fill_colour);
    draw_entry(at, entry);
    char removed = entry[count];
    set_colour(panel.border_colour);
    entry[count] = '\0';
    draw_entry(at, entry);
    return removed;
}

bool text_key_accepted(signed char key, int count) {
    return key == ENTER || (key == BACKSPACE && count > 0) || (key >= '0' && key <= 'z');
}

bool number_key_accepted(signed char key, int count, bool point_allowed) {
    if (key == ENTER || (key >= '0' && key <= '9')) return true;
    if (count == 0) return key == '-' || key == '.';
    return key == BACKSPACE || (key == '.' && point_allowed);
}

} // namespace

void enter_text_field(const Panel& panel, int16_t max_length, double wx, double wy,
                      char* destination) {
    int limit = max_length < 1 ? 1 : max_length;
    std::string entry(static_cast<size_t>(limit) + 1, '\0');
    PixelPoint at = panel_to_pixels(panel, wx, wy);
    int count = 0;
    signed char key;
    do {
        // a 0 is the first half of an extended key: its second code is judged on its own
        do
            key = next_key();
        while (!text_key_accepted(key, count));
        if (key == BACKSPACE) {
            erase_last(panel, at, entry.data(), count);
        } else if (key != ENTER) {
            entry[static_cast<size_t>(count++)] = key;
            draw_entry(at, entry.c_str());
        }
    } while (key != ENTER && count < limit);
    if (count > 0) std::memcpy(destination, entry.c_str(), static_cast<size_t>(count) + 1);
}

void enter_number_field(const Panel& panel, double wx, double wy, double& value) {
    char entry[NUMBER_FIELD_LENGTH + 1] = {};
    PixelPoint at = panel_to_pixels(panel, wx, wy);
    int count = 0;
    bool point_allowed = true;
    signed char key;
    do {
        do
            key = next_key();
        while (!number_key_accepted(key, count, point_allowed));
        if (key == BACKSPACE) {
            if (erase_last(panel, at, entry, count) == '.') point_allowed = true;
        } else if (key != ENTER) {
            if (key == '.') point_allowed = false;
            entry[count++] = key;
            draw_entry(at, entry);
        }
    } while (key != ENTER && count < NUMBER_FIELD_LENGTH);
    if (count > 0) value = std::atof(entry);
}
