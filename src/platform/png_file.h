// platform/png_file.h: pictures of the screen as PNG files (libpng).
// Used by the headless display and by the tests that compare screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height R, G, B bytes as an 8-bit true-colour PNG.  False with a message on
// failure.
bool write_png_rgb(const std::string& path, int width, int height, const uint8_t* rgb,
                   std::string& error);

// Writes width x height colour numbers (0 to 15, row by row) as a 4-bit palette PNG of the given
// 0xRRGGBB colours.  False with a message on failure.
bool write_png_palette(const std::string& path, int width, int height, const uint8_t* colours,
                       const uint32_t (&palette)[16], std::string& error);

// Writes the screen as it is now as a 4-bit palette PNG of the colours shown (colour 0 as the
// background colour).  False with a message on failure.
bool write_screen_picture(const std::string& path, std::string& error);

// Writes the screen as write_screen_picture does, through the atomic writer of atomic_file.h,
// so that path never holds half a picture.  False with "path: reason" on failure.
bool write_screen_png(const std::string& path, std::string& error);

// Reads any PNG as R, G, B bytes.  False with a message on failure.
bool read_png_rgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb,
                  std::string& error);

// The bytes of an 8-bit true-colour PNG of width x height R, G, B bytes, compressed for speed
// (the print pictures).  False with a message on failure.
bool encode_png_rgb(int width, int height, const uint8_t* rgb, std::vector<unsigned char>& bytes,
                    std::string& error);
