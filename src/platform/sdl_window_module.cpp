// platform/sdl_window_module.cpp: the window module: a real window through SDL2, built as its own
// shared module and loaded only when a window opens.  Keys arrive as the old console's codes.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

#include "platform/window_module.h"

namespace {

// The second code of an extended key, or 0 for a key that is not mapped here.
int extended_code(SDL_Keycode key) {
    switch (key) {
    case SDLK_UP:
        return 72;
    case SDLK_DOWN:
        return 80;
    case SDLK_LEFT:
        return 75;
    case SDLK_RIGHT:
        return 77;
    case SDLK_HOME:
        return 71;
    case SDLK_END:
        return 79;
    case SDLK_PAGEUP:
        return 73;
    case SDLK_PAGEDOWN:
        return 81;
    case SDLK_INSERT:
        return 82;
    case SDLK_DELETE:
        return 83;
    case SDLK_F11:
        return 133;
    case SDLK_F12:
        return 134;
    default:
        if (key >= SDLK_F1 && key <= SDLK_F10) return 59 + (key - SDLK_F1);
        return 0;
    }
}

// Keys with a code of their own that bring no text: Enter, Backspace, Esc, Tab.
int plain_code(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_ESCAPE:
        return 27;
    case SDLK_TAB:
        return 9;
    default:
        return -1;
    }
}

// Everything the open window holds.
struct Window {
    bool video = false; // the SDL video subsystem is started
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr; // the last frame shown
    int width = 0, height = 0;      // of a frame, pixels
    std::deque<int> keys;           // codes waiting to be read
    bool closed = false;            // the user closed the window
};
Window w;

void present() {
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    SDL_RenderPresent(w.renderer);
}

void handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        w.closed = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            present();
        break;
    case SDL_TEXTINPUT:
        for (const char* c = event.text.text; *c; ++c)
            if (static_cast<unsigned char>(*c) < 128) w.keys.push_back(*c);
        break;
    case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        if (int code = plain_code(key); code >= 0) {
            w.keys.push_back(code);
        } else if (int second = extended_code(key)) {
            w.keys.push_back(0);
            w.keys.push_back(second);
        } else if ((event.key.keysym.mod & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z) {
            w.keys.push_back(key - SDLK_a + 1); // control letters bring no text
        }
        break;
    }
    default:
        break;
    }
}

void close_window() {
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    if (w.video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    w = Window{};
}

// The largest whole factor at which the window fits the display's usable area.
int whole_scale(int width, int height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    int scale = std::min(usable.w / width, (usable.h - 32) / height); // room for a title bar
    return std::max(scale, 1);
}

bool fail(const char* why, char* message, int size) {
    std::snprintf(message, static_cast<size_t>(size), "%s", why);
    close_window();
    return false;
}

// NOTE: with only one of the two displays named, SDL is asked for that one alone; else it tries
// the other too, and its libraries print their own complaints when that fails.
void choose_video_driver() {
    auto named = [](const char* variable) {
        const char* value = SDL_getenv(variable);
        return value != nullptr && *value != '\0';
    };
    if (named("SDL_VIDEODRIVER")) return;
    if (named("DISPLAY") && !named("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (named("WAYLAND_DISPLAY") && !named("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
}

// NOTE: Xlib's own handler of a lost X connection calls exit(), whose handlers would close the
// window through SDL on the dead connection and wait there for ever. The program ends here at
// once instead, touching nothing of the connection (no data file is being written while the
// window is asked for keys or shows a frame).
int display_lost(void*) {
    const char* name = SDL_getenv("DISPLAY");
    char text[320];
    int n = std::snprintf(text, sizeof text,
                          "valvegear: the display %s went away (its X server ended or the "
                          "connection broke); the program ends\n",
                          name != nullptr ? name : "");
    if (n > 0) (void)!write(STDERR_FILENO, text, std::min(sizeof text - 1, static_cast<size_t>(n)));
    _exit(1);
}

// Xlib is SDL's, loaded by it: its handler is set through the library already there.
void end_when_display_is_lost() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    using Handler = int (*)(void*);
    auto set = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetIOErrorHandler"));
    if (set != nullptr) set(display_lost);
    dlclose(x11);
}

bool open_window(const char* title, int width, int height, char* message, int size) {
    if (w.window) return true;
    choose_video_driver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(SDL_GetError(), message, size);
    w.video = true;
    // NOTE: with no display SDL falls back to drivers that show nothing: refuse them.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (is_invisible_video_driver(driver)) return fail(NO_DISPLAY_ANSWERS, message, size);
    if (driver && SDL_strcmp(driver, "x11") == 0) end_when_display_is_lost();
    int scale = whole_scale(width, height);
    w.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width * scale, height * scale, SDL_WINDOW_RESIZABLE);
    if (!w.window) return fail(SDL_GetError(), message, size);
    w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer) return fail(SDL_GetError(), message, size);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");     // whole pixels, no smoothing
    SDL_RenderSetLogicalSize(w.renderer, width, height); // keeps the aspect
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    if (!w.texture) return fail(SDL_GetError(), message, size);
    w.width = width, w.height = height;
    SDL_StartTextInput();
    return true;
}

void show_frame(const uint32_t* frame) {
    if (!w.texture) return;
    SDL_UpdateTexture(w.texture, nullptr, frame, w.width * 4);
    present();
}

int wait_key() {
    while (w.keys.empty() && !w.closed) {
        SDL_Event event;
        if (SDL_WaitEvent(&event)) handle(event);
    }
    if (w.closed) return WINDOW_CLOSED;
    int code = w.keys.front();
    w.keys.pop_front();
    return code;
}

bool pause_ms(int ms) {
    Uint32 until = SDL_GetTicks() + static_cast<Uint32>(ms);
    while (!w.closed) {
        Sint32 left = static_cast<Sint32>(until - SDL_GetTicks());
        if (left <= 0) break;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, left)) handle(event);
    }
    return !w.closed;
}

constexpr WindowModule MODULE = {WINDOW_MODULE_VERSION, open_window, show_frame, wait_key, pause_ms,
                                 close_window};

} // namespace

extern "C" __attribute__((visibility("default"))) const WindowModule* valvegear_window_module() {
    return &MODULE;
}
