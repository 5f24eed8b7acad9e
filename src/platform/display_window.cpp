// platform/display_window.cpp: the display in a real window (SDL2).
// The screen is scaled by the largest whole factor that fits; keys arrive as the old console's codes.
#include <SDL.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/raster.h"

namespace {

constexpr const char* WINDOW_TITLE = "Tormane Valvegear";

// The second code of an extended key, or 0 for a key that is not mapped here.
int extended_code(SDL_Keycode key) {
    switch (key) {
    case SDLK_UP: return 72;
    case SDLK_DOWN: return 80;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_HOME: return 71;
    case SDLK_END: return 79;
    case SDLK_PAGEUP: return 73;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    case SDLK_F11: return 133;
    case SDLK_F12: return 134;
    default:
        if (key >= SDLK_F1 && key <= SDLK_F10) return 59 + (key - SDLK_F1);
        return 0;
    }
}

// Keys with a code of their own that bring no text: Enter, Backspace, Esc, Tab.
int plain_code(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_ESCAPE: return 27;
    case SDLK_TAB: return 9;
    default: return -1;
    }
}

class WindowDisplay : public Display {
public:
    ~WindowDisplay() override { close(); }

    bool open(std::string& message) override {
        if (window_) return true;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            message = SDL_GetError();
            return false;
        }
        video_ = true;
        // NOTE: with no display SDL falls back to drivers that show nothing: refuse them.
        std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver == "offscreen" || driver == "dummy") {
            message = "no display to open (set DISPLAY, or use --headless)";
            close();
            return false;
        }
        int scale = whole_scale();
        window_ = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale, SDL_WINDOW_RESIZABLE);
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        if (renderer_) {
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0"); // whole pixels, no smoothing
            SDL_RenderSetLogicalSize(renderer_, SCREEN_WIDTH, SCREEN_HEIGHT); // keeps the aspect
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         SCREEN_WIDTH, SCREEN_HEIGHT);
        }
        if (!texture_) {
            message = SDL_GetError();
            close();
            return false;
        }
        SDL_StartTextInput();
        frame_.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
        return true;
    }

    void show() override {
        if (!texture_) return;
        convert_screen_xrgb(frame_.data());
        SDL_UpdateTexture(texture_, nullptr, frame_.data(), SCREEN_WIDTH * 4);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        shown_serial_ = raster.serial;
    }

    void before_key_wait() override { show(); }
    bool has_keyboard() const override { return window_ != nullptr; }

    int wait_key() override {
        while (keys_.empty()) {
            SDL_Event event;
            if (SDL_WaitEvent(&event)) handle(event);
        }
        int code = keys_.front();
        keys_.pop_front();
        return code;
    }

    // Waits out the pause while the window stays alive: keys typed meanwhile are kept.
    void pause(int ms) override {
        show();
        Uint32 until = SDL_GetTicks() + static_cast<Uint32>(ms);
        for (;;) {
            Sint32 left = static_cast<Sint32>(until - SDL_GetTicks());
            if (left <= 0) break;
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, left)) handle(event);
        }
    }

    void finish() override {
        if (window_ && shown_serial_ != raster.serial) show();
        close();
    }

private:
    // The largest whole factor at which the window fits the display's usable area.
    static int whole_scale() {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
        int scale = std::min(usable.w / SCREEN_WIDTH, (usable.h - 32) / SCREEN_HEIGHT); // room for a title bar
        return std::max(scale, 1);
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT: end_program(0); // closing the window ends the program at once
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                show();
            break;
        case SDL_TEXTINPUT:
            for (const char* c = event.text.text; *c; ++c)
                if (static_cast<unsigned char>(*c) < 128) keys_.push_back(*c);
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode key = event.key.keysym.sym;
            if (int code = plain_code(key); code >= 0) {
                keys_.push_back(code);
            } else if (int second = extended_code(key)) {
                keys_.push_back(0);
                keys_.push_back(second);
            } else if ((event.key.keysym.mod & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z) {
                keys_.push_back(key - SDLK_a + 1); // control letters bring no text
            }
            break;
        }
        default: break;
        }
    }

    void close() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        texture_ = nullptr, renderer_ = nullptr, window_ = nullptr, video_ = false;
    }

    bool video_ = false; // the SDL video subsystem is started
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<uint32_t> frame_;  // the screen in 0xRRGGBB words
    std::deque<int> keys_;         // codes waiting to be read
    uint64_t shown_serial_ = 0;    // the screen's serial when it was last shown
};

} // namespace

std::unique_ptr<Display> make_window_display() {
    return std::make_unique<WindowDisplay>();
}
