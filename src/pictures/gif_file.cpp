// pictures/gif_file.cpp: the animated GIF through giflib, every frame after the first only
// the rectangle that changed, left in place for the next, its unchanged pixels transparent.
#include "pictures/gif_file.h"

#include <algorithm>

namespace {
// The colour map holds the screen's 16 colours and, past them, the one a frame leaves
// transparent where the pixel shown already holds: long runs of it cost the LZW coder next to
// nothing, where the unchanged pixels inside a changed rectangle cost as much as new ones.
constexpr int MAP_SIZE = 32;
constexpr int MAP_BITS = 5;
constexpr GifPixelType UNCHANGED = 16;

// This is giflib's output callback. UserData is the address of gif.bytes given to EGifOpen, so the
// GifAnimation must stay where it is until it is closed. Returning the full length tells giflib
// that the write succeeded.
int write_bytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

// Returns true on every call, so a caller can write "return !failed(...)" to set the message and
// report false in one step.
bool failed(GifAnimation& gif, std::string& error, const char* what) {
    error = std::string("cannot ") + what + ": " + GifErrorString(gif.gif ? gif.gif->Error : 0);
    return true;
}

// The NETSCAPE2.0 extension: loop for ever.
bool put_loop(GifFileType* gif) {
    // Sub-block number 1, then the loop count as two bytes, low byte first; a count of 0 means
    // without end.
    static const unsigned char loop[3] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
           EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

// The rectangle (inclusive) where the frame differs from the one shown; false when nowhere.
bool changed_rectangle(const GifAnimation& gif, const uint8_t* pixels, int& left, int& top,
                       int& right, int& bottom) {
    // Starts as an empty rectangle; right stays -1 unless some row differs, which the return value
    // tests.
    left = gif.width, top = gif.height, right = -1, bottom = -1;
    for (int y = 0; y < gif.height; ++y) {
        const uint8_t* row = pixels + y * gif.width;
        const uint8_t* old = gif.shown.data() + y * gif.width;
        int first = 0, last = gif.width - 1;
        while (first < gif.width && row[first] == old[first])
            ++first;
        if (first == gif.width) continue;
        // Needs no lower bound: the pixel at first is known to differ, so last stops there at the
        // latest.
        while (row[last] == old[last])
            --last;
        left = std::min(left, first), right = std::max(right, last);
        top = std::min(top, y), bottom = y;
    }
    return right >= 0;
}
} // namespace

// The closing call may still write through write_bytes; bytes is still alive here, as members are
// destroyed after this body.
GifAnimation::~GifAnimation() {
    if (gif) EGifCloseFile(gif, nullptr);
}

bool begin_gif(GifAnimation& gif, int width, int height, int scale, const uint32_t (&palette)[16],
               std::string& error) {
    int code = 0;
    gif.gif = EGifOpen(&gif.bytes, write_bytes, &code);
    if (!gif.gif) {
        error = std::string("cannot start the animation: ") + GifErrorString(code);
        return false;
    }
    gif.width = width, gif.height = height, gif.scale = scale;
    GifColorType colours[MAP_SIZE] = {};
    for (int k = 0; k < 16; ++k)
        colours[k] = {static_cast<GifByteType>(palette[k] >> 16),
                      static_cast<GifByteType>(palette[k] >> 8),
                      static_cast<GifByteType>(palette[k])};
    ColorMapObject* map = GifMakeMapObject(MAP_SIZE, colours);
    EGifSetGifVersion(gif.gif, true);
    bool ok =
        map &&
        EGifPutScreenDesc(gif.gif, width * scale, height * scale, MAP_BITS, 0, map) == GIF_OK &&
        put_loop(gif.gif);
    GifFreeMapObject(map);
    if (!ok) return !failed(gif, error, "start the animation");
    return true;
}

bool add_gif_frame(GifAnimation& gif, const uint8_t* pixels, int delay_cs, std::string& error) {
    int left = 0, top = 0, right = gif.width - 1, bottom = gif.height - 1;
    if (gif.frames > 0 && !changed_rectangle(gif, pixels, left, top, right, bottom))
        right = left = top = bottom = 0; // nothing changed: one pixel, for the frame's time
    const bool over = gif.frames > 0; // drawn over the frame before, unchanged pixels see-through
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay_cs,
                                 over ? UNCHANGED : NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    const int s = gif.scale, w = (right - left + 1) * s;
    if (EGifPutExtension(gif.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(gif.gif, left * s, top * s, w, (bottom - top + 1) * s, false, nullptr) !=
            GIF_OK)
        return !failed(gif, error, "write a frame");
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* row = pixels + y * gif.width;
        const uint8_t* old = gif.shown.data() + y * gif.width;
        for (int x = left; x <= right; ++x)
            std::fill_n(line.begin() + (x - left) * s, s,
                        over && row[x] == old[x] ? UNCHANGED : row[x]);
        for (int k = 0; k < s; ++k)
            if (EGifPutLine(gif.gif, line.data(), w) != GIF_OK)
                return !failed(gif, error, "write a frame");
    }
    gif.shown.assign(pixels, pixels + gif.width * gif.height);
    ++gif.frames;
    return true;
}

bool finish_gif(GifAnimation& gif, std::vector<unsigned char>& bytes, std::string& error) {
    int code = 0;
    // Closing writes the file's trailer into gif.bytes, so the bytes are handed over only
    // afterwards.
    int closed = EGifCloseFile(gif.gif, &code);
    gif.gif = nullptr; // closed and freed, whatever the result
    if (closed != GIF_OK) {
        error = std::string("cannot end the animation: ") + GifErrorString(code);
        return false;
    }
    bytes.swap(gif.bytes);
    return true;
}
