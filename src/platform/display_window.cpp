// platform/display_window.cpp: the display in a real window, through the window module.
// The module (and SDL2 with it) is loaded when the window first opens, never before.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/module_loader.h"
#include "platform/platform_state.h"
#include "platform/raster.h"
#include "platform/window_module.h"

namespace {

constexpr const char* WINDOW_TITLE = "Tormane Valvegear";

bool empty_variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
}

// Loads the module once; nullptr with a message naming what failed.
const WindowModule* load_window_module(std::string& message) {
    static const WindowModule* loaded = nullptr;
    if (!loaded)
        loaded = load_module_table<WindowModule>(platform_state.window_module_path,
                                                 WINDOW_MODULE_FILE, WINDOW_MODULE_ENTRY, "window",
                                                 WINDOW_MODULE_VERSION, message);
    return loaded;
}

class WindowDisplay : public Display {
  public:
    ~WindowDisplay() override { close(); }

    bool open(std::string& message) override {
        if (open_) return true;
        message = missing_display("use --headless --keys FILE, or run under xvfb-run");
        if (!message.empty()) return false;
        module_ = load_window_module(message);
        if (!module_) return false;
        char why[256] = "";
        if (!module_->open(WINDOW_TITLE, SCREEN_WIDTH, SCREEN_HEIGHT, why, sizeof why)) {
            message = "cannot open the display (" + display_name() + "): " + why;
            return false;
        }
        open_ = true;
        frame_.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
        return true;
    }

    void show() override {
        if (!open_) return;
        convert_screen_xrgb(frame_.data());
        module_->show(frame_.data());
        shown_serial_ = raster.serial;
    }

    void before_key_wait() override { show(); }
    bool has_keyboard() const override { return open_; }

    int wait_key() override {
        int code = module_->wait_key();
        if (code == WINDOW_CLOSED) end_program(0); // closing the window ends the program at once
        return code;
    }

    // Waits out the pause while the window stays alive: keys typed meanwhile are kept.
    void pause(int ms) override {
        show();
        if (!module_->pause(ms)) end_program(0);
    }

    void finish() override {
        if (open_ && shown_serial_ != raster.serial) show();
        close();
    }

  private:
    void close() {
        if (open_) module_->close();
        open_ = false;
    }

    const WindowModule* module_ = nullptr;
    bool open_ = false;           // the module's window is open
    std::vector<uint32_t> frame_; // the screen in 0xRRGGBB words
    uint64_t shown_serial_ = 0;   // the screen's serial when it was last shown
};

} // namespace

// NOTE: SDL would try Wayland and X11 in turn, print their complaints and fall back to drivers
// that show nothing; with nothing to connect to, say so at once.
std::string missing_display(const char* advice) {
    if (empty_variable("DISPLAY") && empty_variable("WAYLAND_DISPLAY") &&
        empty_variable("SDL_VIDEODRIVER"))
        return std::string("no display to open: DISPLAY is not set (") + advice + ")";
    return "";
}

std::string display_name() {
    if (!empty_variable("DISPLAY")) return std::string("DISPLAY=") + std::getenv("DISPLAY");
    if (!empty_variable("WAYLAND_DISPLAY"))
        return std::string("WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY");
    return std::string("SDL_VIDEODRIVER=") + std::getenv("SDL_VIDEODRIVER");
}

#if defined(__SANITIZE_ADDRESS__)
// NOTE: the leak checker of a sanitized build ignores what the session bus library that SDL2
// joins keeps to the end of the process: it is the system's, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

std::unique_ptr<Display> make_window_display() {
    return std::make_unique<WindowDisplay>();
}

void set_window_module_path(const std::string& path) {
    platform_state.window_module_path = path;
}
