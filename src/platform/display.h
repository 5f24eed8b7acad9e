// platform/display.h: what a display back end supplies to the shared screen and the keyboard.
// Two fill it: the SDL window (display_window.cpp) and headless (display_headless.cpp).
#pragma once

#include <memory>
#include <string>

struct Display {
    virtual ~Display() = default;
    // Opens the display if it is not open yet; false with a message when it cannot.
    virtual bool open(std::string& message) = 0;
    // Shows the screen as it is now.
    virtual void show() = 0;
    // The program is about to wait for a key (headless: a picture).
    virtual void before_key_wait() = 0;
    // Whether keys come from this display (the window) rather than the script or terminal.
    virtual bool has_keyboard() const = 0;
    // The next key code from the display; an extended key comes as 0, then its second code.
    virtual int wait_key() = 0;
    // A pause of ms milliseconds (headless: not waited, a picture if a second or more).
    virtual void pause(int ms) = 0;
    // The program ends: last picture, window closed.
    virtual void finish() = 0;
};

std::unique_ptr<Display> make_window_display();
std::unique_ptr<Display> make_headless_display(const std::string& shots_dir);

// The display in use (headless without pictures until one is chosen).
Display& current_display();

// Where the window module is to be loaded from, instead of beside the program or where it is
// installed (tests, whose program is not the valvegear program).
void set_window_module_path(const std::string& path);

// [SECTION] Whether a window can be shown here (the workbench asks the same)

// Why no window can open here, or "" when a display may be reachable: DISPLAY,
// WAYLAND_DISPLAY or SDL_VIDEODRIVER names one. advice follows the reason, in brackets.
std::string missing_display(const char* advice);
// The display a window would open on, as the environment names it ("DISPLAY=:0").
std::string display_name();
// is_invisible_video_driver and NO_DISPLAY_ANSWERS: window_module.h.
