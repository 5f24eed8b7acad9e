// platform/screen_colours.cpp: the 16-colour palette and the screen converted to it for
// presentation. Needs the in-memory screen of raster.cpp; colour 0 shows the background colour.
#include <cstring>

#include "platform/raster.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <tmmintrin.h>
#endif

namespace {

constexpr uint32_t PALETTE[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr int PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

#if defined(__x86_64__)
// Sixteen pixels at a time: one byte shuffle per channel looks each pixel up in a 16-entry table,
// then the channels are interleaved into 0x00RRGGBB words (B, G, R, 0 in memory).
// NOTE: SSSE3, chosen at run time; integer work only, so the words are those of the table below.
__attribute__((target("ssse3"))) void convert_sixteen_at_once(const uint32_t (&shown)[16],
                                                              const uint8_t* p, uint32_t* out) {
    alignas(16) uint8_t red[16], green[16], blue[16];
    for (int c = 0; c < 16; ++c) {
        red[c] = static_cast<uint8_t>(shown[c] >> 16);
        green[c] = static_cast<uint8_t>(shown[c] >> 8);
        blue[c] = static_cast<uint8_t>(shown[c]);
    }
    const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(red));
    const __m128i g = _mm_load_si128(reinterpret_cast<const __m128i*>(green));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(blue));
    const __m128i zero = _mm_setzero_si128(), low_nibble = _mm_set1_epi8(15);
    for (int i = 0; i < PIXELS; i += 16) {
        __m128i index =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), low_nibble);
        __m128i rs = _mm_shuffle_epi8(r, index), gs = _mm_shuffle_epi8(g, index),
                bs = _mm_shuffle_epi8(b, index);
        __m128i bg_low = _mm_unpacklo_epi8(bs, gs), bg_high = _mm_unpackhi_epi8(bs, gs);
        __m128i r0_low = _mm_unpacklo_epi8(rs, zero), r0_high = _mm_unpackhi_epi8(rs, zero);
        auto* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(bg_low, r0_low));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg_low, r0_low));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg_high, r0_high));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg_high, r0_high));
    }
}

// NOTE: asked of the processor at the first conversion, not at start-up as the compiler's own
// feature test would be: a batch command never converts, and in a virtual machine each question
// to the processor is slow.
bool have_sixteen_at_once() {
    static const bool have = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3) != 0;
    }();
    return have;
}
#else
void convert_sixteen_at_once(const uint32_t (&)[16], const uint8_t*, uint32_t*) {}
bool have_sixteen_at_once() {
    return false;
}
#endif

} // namespace

uint32_t palette_rgb(int colour) {
    return PALETTE[colour & 15];
}

void shown_palette(uint32_t (&shown)[16]) {
    for (int c = 0; c < 16; ++c)
        shown[c] = PALETTE[c];
    shown[0] = PALETTE[raster.background];
}

// NOTE: two pixels per look-up in a table of every pair of colours: the screen's pixels are
// colour numbers below 16, so a pair is one byte's worth of index.
void convert_screen_xrgb_by_pairs(uint32_t* out) {
    uint32_t shown[16];
    shown_palette(shown);
    uint64_t pairs[256];
    for (int second = 0; second < 16; ++second)
        for (int first = 0; first < 16; ++first)
            pairs[second << 4 | first] = static_cast<uint64_t>(shown[second]) << 32 | shown[first];
    const uint8_t* p = &raster.pixels[0][0];
    for (int i = 0; i < PIXELS; i += 8) {
        uint64_t eight; // eight pixels, the first in the low byte: little-endian
        std::memcpy(&eight, p + i, sizeof eight);
        for (int j = 0; j < 4; ++j, eight >>= 16) {
            uint64_t two = pairs[(eight & 0x0F) | (eight >> 4 & 0xF0)];
            std::memcpy(out + i + 2 * j, &two, sizeof two);
        }
    }
}

void convert_screen_xrgb(uint32_t* out) {
    if (!have_sixteen_at_once()) return convert_screen_xrgb_by_pairs(out);
    uint32_t shown[16];
    shown_palette(shown);
    convert_sixteen_at_once(shown, &raster.pixels[0][0], out);
}

void convert_screen_indexed(uint8_t* out, uint32_t (&shown)[16]) {
    shown_palette(shown);
    std::memcpy(out, &raster.pixels[0][0], PIXELS);
}

void convert_screen_rgb(uint8_t* out) {
    uint32_t shown[16];
    shown_palette(shown);
    const uint8_t* p = &raster.pixels[0][0];
    for (int i = 0; i < PIXELS; ++i) {
        uint32_t c = shown[p[i] & 15];
        out[3 * i] = static_cast<uint8_t>(c >> 16);
        out[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(c);
    }
}
