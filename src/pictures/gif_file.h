// pictures/gif_file.h: an animated GIF of screens of 16 colour numbers, written frame by frame
// into memory through giflib, each frame only where it differs from the one before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gif_lib.h>

struct GifAnimation {
    GifFileType* gif = nullptr;
    std::vector<unsigned char> bytes; // what giflib has written so far
    std::vector<uint8_t> shown;       // the last frame, colour numbers, unscaled
    int width = 0, height = 0;        // of a frame before scaling
    int scale = 1;                    // each pixel becomes scale x scale
    int frames = 0;
    GifAnimation() = default;
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;
    ~GifAnimation(); // closes an animation left unfinished
};

// Starts an animation that loops for ever, of frames width x height shown scale times larger,
// in the 16 colours of palette (0xRRGGBB); false with a message.
bool begin_gif(GifAnimation& gif, int width, int height, int scale, const uint32_t (&palette)[16],
               std::string& error);
// Adds a frame of colour numbers 0 to 15 (width x height, row by row) shown delay_cs
// hundredths of a second.
bool add_gif_frame(GifAnimation& gif, const uint8_t* pixels, int delay_cs, std::string& error);
// Ends the file and hands over its bytes.
bool finish_gif(GifAnimation& gif, std::vector<unsigned char>& bytes, std::string& error);
