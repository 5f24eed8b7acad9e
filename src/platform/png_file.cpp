// platform/png_file.cpp: PNG writing and reading through libpng's simplified interface.
// Needs libpng 1.6 or later.
#include "platform/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/graphics.h"

bool write_png_rgb(const std::string& path, int width, int height, const uint8_t* rgb, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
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
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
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

// NOTE: written beside path and renamed, so path never holds half a picture.
bool write_screen_png(const std::string& path, std::string& error) {
    std::vector<uint8_t> rgb(SCREEN_WIDTH * SCREEN_HEIGHT * 3);
    convert_screen_rgb(rgb.data());
    std::string copy = path + ".new-XXXXXX";
    int fd = mkstemp(copy.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask); // mkstemp's copy is private; the picture is an ordinary file
    close(fd);
    std::string why;
    if (!write_png_rgb(copy, SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data(), why)) {
        unlink(copy.c_str());
        error = path + ": " + why;
        return false;
    }
    if (rename(copy.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        unlink(copy.c_str());
        return false;
    }
    return true;
}
