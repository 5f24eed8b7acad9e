// platform/png_file.cpp: PNG writing and reading through libpng: the screen as a 4-bit palette
// picture, other pictures in true colour through the simplified interface.  Needs libpng 1.6 or
// later.
#include "platform/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/graphics.h"
#include "platform/raster.h"

namespace {

// libpng reports a fault here and jumps back to the writer.
struct PngFault {
    std::jmp_buf back;
    char message[200];
};

[[noreturn]] void png_fault(png_structp png, png_const_charp message) {
    auto* fault = static_cast<PngFault*>(png_get_error_ptr(png));
    std::snprintf(fault->message, sizeof fault->message, "%s", message);
    std::longjmp(fault->back, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

// NOTE: a palette picture compresses well and fast with run-length matching and no row filters;
// the pixels are the same whatever the settings.
void set_fast_compression(png_structp png) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_set_compression_level(png, 1);
}

// Writes rows of packed 4-bit colour numbers to an open file; false with the fault's message.
// NOTE: no object with a destructor may live between setjmp and the end of this function.
bool write_palette_rows(std::FILE* file, int width, int height, const uint8_t* packed,
                        const uint32_t (&palette)[16], std::string& error) {
    PngFault fault{};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &fault, png_fault, png_warning_ignored);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(fault.back)) {
        png_destroy_write_struct(&png, &info);
        error = fault.message;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_color colours[16];
    for (int c = 0; c < 16; ++c)
        colours[c] = {static_cast<png_byte>(palette[c] >> 16),
                      static_cast<png_byte>(palette[c] >> 8), static_cast<png_byte>(palette[c])};
    png_set_PLTE(png, info, colours, 16);
    set_fast_compression(png);
    png_write_info(png, info);
    size_t row_bytes = static_cast<size_t>(width + 1) / 2;
    for (int y = 0; y < height; ++y)
        png_write_row(png, packed + static_cast<size_t>(y) * row_bytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes colour numbers (0 to 15, row by row) as a 4-bit palette PNG to an open file.
bool write_palette_file(std::FILE* file, int width, int height, const uint8_t* colours,
                        const uint32_t (&palette)[16], std::string& error) {
    size_t row_bytes = static_cast<size_t>(width + 1) / 2;
    std::vector<uint8_t> packed(row_bytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) { // two pixels a byte, the left one in the high half
        const uint8_t* row = colours + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint8_t* out = packed.data() + static_cast<size_t>(y) * row_bytes;
        for (int x = 0; x + 1 < width; x += 2)
            *out++ = static_cast<uint8_t>((row[x] & 15) << 4 | (row[x + 1] & 15));
        if (width % 2) *out = static_cast<uint8_t>((row[width - 1] & 15) << 4);
    }
    return write_palette_rows(file, width, height, packed.data(), palette, error);
}

// The description of an RGB picture of width by height for libpng's simplified writer.
png_image rgb_image(int width, int height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    return image;
}
} // namespace

bool write_png_palette(const std::string& path, int width, int height, const uint8_t* colours,
                       const uint32_t (&palette)[16], std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string why;
    bool written = write_palette_file(file, width, height, colours, palette, why);
    if (std::fflush(file) != 0 && written) why = std::strerror(errno), written = false;
    if (std::fclose(file) != 0 && written) why = std::strerror(errno), written = false;
    if (!written) error = "cannot write " + path + ": " + why;
    return written;
}

bool write_screen_picture(const std::string& path, std::string& error) {
    uint32_t palette[16];
    shown_palette(palette);
    return write_png_palette(path, SCREEN_WIDTH, SCREEN_HEIGHT, &raster.pixels[0][0], palette,
                             error);
}

bool write_png_rgb(const std::string& path, int width, int height, const uint8_t* rgb,
                   std::string& error) {
    png_image image = rgb_image(width, height);
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb, width * 3, nullptr)) {
        error = "cannot write " + path + ": " + image.message;
        return false;
    }
    return true;
}

bool read_png_rgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb,
                  std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read " + path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        error = "cannot decode " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

// NOTE: one pass into a buffer of the largest size the picture can take, then cut to size;
// the fast filter choice costs a few per cent of size and saves most of the time.
bool encode_png_rgb(int width, int height, const uint8_t* rgb, std::vector<unsigned char>& bytes,
                    std::string& error) {
    png_image image = rgb_image(width, height);
    image.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    bytes.resize(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb, width * 3, nullptr)) {
        error = std::string("cannot encode the picture: ") + image.message;
        bytes.clear();
        return false;
    }
    bytes.resize(size);
    return true;
}

// NOTE: made in memory and handed to the atomic writer, so path never holds half a picture.
bool write_screen_png(const std::string& path, std::string& error) {
    uint32_t palette[16];
    shown_palette(palette);
    char* data = nullptr;
    size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    if (memory == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string why;
    bool encoded =
        write_palette_file(memory, SCREEN_WIDTH, SCREEN_HEIGHT, &raster.pixels[0][0], palette, why);
    bool closed = std::fclose(memory) == 0;
    std::vector<unsigned char> bytes(data, data + (closed ? size : 0));
    std::free(data);
    if (!encoded || !closed) {
        error = path + ": " + (encoded ? "cannot encode the picture" : why);
        return false;
    }
    return write_file_atomically(path, bytes, error);
}
