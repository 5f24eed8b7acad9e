// tests/displays/key_pictures.h: the screens a display shows while it waits for keys.
// The headless display pictures the screen at every key wait; these read the pictures back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/panel.h"

// A screen as it was shown, in palette colour numbers (the background shows as its colour).
struct ShownScreen {
    std::vector<uint8_t> colour; // 640 x 480, row by row
    int at(int x, int y) const;
    int at(PixelPoint p) const { return at(p.column, p.row); }
    // Pixels of a colour in the rectangle of columns left..right, rows top..bottom.
    int count(int colour_number, int left, int top, int right, int bottom) const;
    // Pixels of a colour inside a panel's edges (its outline left out).
    int count_inside(int colour_number, const Panel& panel) const;
};

// Starts graphics on a headless display that pictures every key wait into a fresh folder.
// Returns the folder.
std::string start_pictured_graphics();
// Picture n (from 1) of the folder; fails the test when it is missing.
ShownScreen key_picture(const std::string& dir, int n);
// How many pictures the folder holds.
int key_picture_count(const std::string& dir);
// The screen as it is now.
ShownScreen shown_now();
// Compares picture n with tests/displays/golden/<name>.png; with VALVEGEAR_UPDATE_GOLDEN set
// in the environment, writes the golden picture instead.
::testing::AssertionResult picture_matches_golden(const std::string& dir, int n,
                                                  const std::string& name);
// Back to the headless display without pictures.
void stop_pictures();

// Panels as the displays place them (fill colours as drawn).
Panel panel_at(double x, double y, double width, double height);
