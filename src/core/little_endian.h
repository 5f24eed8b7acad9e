// core/little_endian.h: doubles as the 8 little-endian bytes of the data and valve files.
#pragma once

#include <bit>
#include <cstdint>

inline void put_little_endian(double value, unsigned char* out) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int b = 0; b < 8; ++b)
        out[b] = static_cast<unsigned char>(bits >> (8 * b));
}

inline double get_little_endian(const unsigned char* in) {
    uint64_t bits = 0;
    for (int b = 0; b < 8; ++b)
        bits |= static_cast<uint64_t>(in[b]) << (8 * b);
    return std::bit_cast<double>(bits);
}
