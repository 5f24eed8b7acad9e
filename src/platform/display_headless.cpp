// platform/display_headless.cpp: the display of the headless run: no window, pictures instead.
// Writes DIR/0001.png, 0002.png, ... when the program waits for a key or pauses a second or more.
#include <cstdio>
#include <cstdlib>

#include "platform/display.h"
#include "platform/png_file.h"
#include "platform/raster.h"

namespace {

constexpr int PICTURE_PAUSE_MS = 1000; // pauses from this long on are pictured

class HeadlessDisplay : public Display {
  public:
    explicit HeadlessDisplay(std::string shots_dir) : shots_dir_(std::move(shots_dir)) {}

    bool open(std::string&) override { return true; }
    void show() override {}
    void before_key_wait() override { picture(); }
    bool has_keyboard() const override { return false; }
    int wait_key() override { return 13; } // never asked: has_keyboard is false
    void pause(int ms) override {
        if (ms >= PICTURE_PAUSE_MS) picture();
    }
    // The last picture, unless the screen has not changed since the one before.
    void finish() override {
        if (pictures_ == 0 || raster.serial != pictured_serial_) picture();
    }

  private:
    void picture() {
        if (shots_dir_.empty()) return;
        char name[16];
        std::snprintf(name, sizeof name, "%04d.png", ++pictures_);
        std::string error;
        if (!write_screen_picture(shots_dir_ + "/" + name, error)) {
            std::fprintf(stderr, "valvegear: %s\n", error.c_str());
            std::fflush(stdout);
            std::_Exit(2);
        }
        pictured_serial_ = raster.serial;
    }

    std::string shots_dir_;        // empty: no pictures
    int pictures_ = 0;             // written so far
    uint64_t pictured_serial_ = 0; // the screen's serial at the last picture
};

} // namespace

std::unique_ptr<Display> make_headless_display(const std::string& shots_dir) {
    return std::make_unique<HeadlessDisplay>(shots_dir);
}
