// workbench/window/workbench_main.cpp: valvegear-workbench, the design workbench's window:
// SDL2 with an OpenGL context and Dear ImGui, the three columns, and the frame loop.
// Needs the workbench's state, its worker and its panels.
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <vector>

#include "platform/display.h"
#include "platform/window_module.h"
#include "records/data_file.h"
#include "workbench/layout_file.h"
#include "workbench/window/frame_report.h"
#include "workbench/window/solid_fill.h"
#include "workbench/window/workbench_window.h"

namespace {

constexpr int EXIT_NO_OPENGL = 4;     // the window could not get an OpenGL context
constexpr int FOCUS_WAIT_FRAMES = 10; // frames typed keys wait for a field to take the keyboard
constexpr const char* FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A window smaller than this is drawn in the smaller font, so that every label fits whole.
constexpr float SMALL_WINDOW_WIDTH = 1200, SMALL_WINDOW_HEIGHT = 760;
constexpr float SMALL_FONT_SIZE = 13.0f;

struct Options {
    std::string name;
    std::string data_path = ENGINE_DATA_FILE;
    std::string units;  // "in", "mm" or empty: engine units
    CheckLimits limits; // --link-slot and --link-swing-limit
    int width = 1280;
    int height = 800;
    int frame_report = 0; // frames to time, then end (0: an ordinary session)
};

struct Platform {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// A display to show the window on, as the interactive program asks for one: false with the
// reason when there is none, SDL's drivers that show nothing refused.
bool display_answers(std::string& error) {
    error = missing_display("run it under xvfb-run");
    if (!error.empty()) return false;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = "cannot open the display (" + display_name() + "): " + SDL_GetError();
        return false;
    }
    if (!is_invisible_video_driver(SDL_GetCurrentVideoDriver())) return true;
    error = "cannot open the display (" + display_name() + "): " + NO_DISPLAY_ANSWERS;
    return false;
}

bool open_platform(const Options& o, const std::string& title, Platform& p, std::string& error) {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0"); // closing asks about unsaved changes
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    p.window = SDL_CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (p.window) p.context = SDL_GL_CreateContext(p.window);
    if (!p.context) {
        error = SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(p.window, p.context);
    SDL_GL_SetSwapInterval(o.frame_report > 0 ? 0 : 1);
    return true;
}

void close_platform(Platform& p) {
    if (p.context) SDL_GL_DeleteContext(p.context);
    if (p.window) SDL_DestroyWindow(p.window);
    SDL_Quit();
}

// ImGui's ini file in the user's config folder; without one the layout is not kept.
void choose_layout_file(std::string& path) {
    path = workbench_layout_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    std::string error;
    if (!path.empty() && !make_layout_folder(path, error)) {
        std::fprintf(stderr, "valvegear-workbench: the layout is not kept: %s\n", error.c_str());
        path.clear();
    }
    ImGui::GetIO().IniFilename = path.empty() ? nullptr : path.c_str();
}

void set_up_imgui(const Platform& p) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.FrameRounding = 3;
    style.CellPadding = ImVec2(4, 2);
    ImGuiIO& io = ImGui::GetIO();
    if (FILE* f = std::fopen(FONT_FILE, "rb")) { // the built-in font when the system has none
        std::fclose(f);
        io.Fonts->AddFontFromFileTTF(FONT_FILE, 15.0f);
        io.Fonts->AddFontFromFileTTF(FONT_FILE, SMALL_FONT_SIZE);
    }
    ImGui_ImplSDL2_InitForOpenGL(p.window, p.context);
    ImGui_ImplOpenGL3_Init("#version 130");
}

// [SECTION] The frame

// The panels below the sweep's curves, one tab each, in this order. Where the four valve
// diagrams fit two by two they share one tab instead.
struct LowerPanel {
    const char* name;
    void (*draw)(WorkbenchWindow& win, float height);
};
constexpr LowerPanel VALVE_PANELS[] = {
    {"Ports", draw_port_opening},
    {"Travel", draw_valve_travel},
    {"Oval", draw_oval},
    {"Polar", draw_zeuner},
};

// The four valve diagrams two by two, each cell of the given height.
void valve_grid(WorkbenchWindow& win, float cell_height) {
    if (!ImGui::BeginTable("valve grid", 2, ImGuiTableFlags_SizingStretchSame)) return;
    for (const LowerPanel& panel : VALVE_PANELS) {
        ImGui::TableNextColumn();
        ImGui::PushID(panel.name);
        panel.draw(win, cell_height);
        ImGui::PopID();
    }
    ImGui::EndTable();
}

void warnings_tab(WorkbenchWindow& win) {
    char label[48];
    std::snprintf(label, sizeof label, "Warnings (%zu)###warnings", win.warnings.size());
    bool grave = false;
    for (const GearWarning& w : win.warnings)
        grave = grave || w.meaningless;
    if (!win.warnings.empty())
        ImGui::PushStyleColor(ImGuiCol_Text, grave ? COLOUR_FAILED : COLOUR_CAUTION);
    const bool open = ImGui::BeginTabItem(label);
    if (!win.warnings.empty()) ImGui::PopStyleColor();
    if (!open) return;
    ImGui::BeginChild("warnings", ImVec2(0, 0), false);
    draw_warnings(win);
    ImGui::EndChild();
    ImGui::EndTabItem();
}

void lower_panels(WorkbenchWindow& win) {
    if (!ImGui::BeginTabBar("lower panels")) return;
    const float font = ImGui::GetFontSize();
    // the height a tab's content has: what is left below the tab bar
    const float tab_bar = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
    const ImVec2 room(ImGui::GetContentRegionAvail().x, ImGui::GetContentRegionAvail().y - tab_bar);
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float cell = (room.y - spacing) / 2 - ImGui::GetStyle().CellPadding.y * 2;
    if (room.x >= font * 40 && cell >= font * 11) {
        if (ImGui::BeginTabItem("Valve diagrams")) {
            valve_grid(win, cell);
            ImGui::EndTabItem();
        }
    } else {
        for (const LowerPanel& panel : VALVE_PANELS)
            if (ImGui::BeginTabItem(panel.name)) {
                panel.draw(win, room.y - spacing);
                ImGui::EndTabItem();
            }
    }
    // the toolbar's Indicator button brings its tab forward
    const ImGuiTabItemFlags indicator = win.indicator_open ? ImGuiTabItemFlags_SetSelected : 0;
    win.indicator_open = false;
    if (ImGui::BeginTabItem("Indicator", nullptr, indicator)) {
        draw_indicator_panel(win, room.y - spacing);
        ImGui::EndTabItem();
    }
    warnings_tab(win);
    ImGui::EndTabBar();
}

void right_column(WorkbenchWindow& win) {
    const float avail = ImGui::GetContentRegionAvail().y;
    draw_sweep_plots(win, avail * 0.5f);
    lower_panels(win);
}

// The dimensions, and the tune beside them while it is open: it never covers the gear.
void left_column(WorkbenchWindow& win) {
    win.tune_has_keyboard = false;
    if (!win.tune_open) {
        draw_dimension_panel(win);
        return;
    }
    if (!ImGui::BeginTabBar("left tabs")) return;
    // a field to go to (a warning clicked, Tab) brings the dimensions forward
    const bool to_dimensions = win.focus_request >= 0 || win.open_group_of >= 0;
    if (ImGui::BeginTabItem("Dimensions", nullptr,
                            to_dimensions ? ImGuiTabItemFlags_SetSelected : 0)) {
        ImGui::BeginChild("dimensions", ImVec2(0, 0), false, ImGuiWindowFlags_NoNavInputs);
        draw_dimension_panel(win);
        ImGui::EndChild();
        ImGui::EndTabItem();
    }
    const ImGuiTabItemFlags tune_flags =
        win.tune_shown_next && !to_dimensions ? ImGuiTabItemFlags_SetSelected : 0;
    win.tune_shown_next = false;
    if (ImGui::BeginTabItem("Tune", &win.tune_open, tune_flags)) {
        ImGui::BeginChild("tune", ImVec2(0, 0), false, ImGuiWindowFlags_NoNavInputs);
        draw_tune_panel(win);
        ImGui::EndChild();
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

void column(const char* id, void (*draw)(WorkbenchWindow&), WorkbenchWindow& win) {
    ImGui::TableNextColumn();
    // NOTE: no ImGui key navigation: Tab is the window's own (handle_shortcuts)
    ImGui::BeginChild(id, ImVec2(0, 0), false, ImGuiWindowFlags_NoNavInputs);
    draw(win);
    ImGui::EndChild();
}

void draw_frame(WorkbenchWindow& win) {
    const ImGuiViewport* view = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view->WorkPos);
    ImGui::SetNextWindowSize(view->WorkSize);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoBackground;
    // the ground is the colour the frame is cleared to, not a window-sized box drawn over it
    ImGui::Begin("workbench", nullptr, flags);
    // its frame, which ImGui draws only with the box
    const ImVec2 corner(view->WorkPos.x + view->WorkSize.x, view->WorkPos.y + view->WorkSize.y);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(view->WorkPos, corner, false);
    draw->AddRect(view->WorkPos, corner, ImGui::GetColorU32(ImGuiCol_Border), 0, 0,
                  ImGui::GetStyle().WindowBorderSize);
    draw->PopClipRect();
    draw_toolbar(win);
    ImGui::Separator();
    // the columns' widths are the layout the ini file keeps
    if (ImGui::BeginTable("columns", 3,
                          ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV)) {
        ImGui::TableSetupColumn("dimensions", ImGuiTableColumnFlags_WidthStretch, 0.29f);
        ImGui::TableSetupColumn("gear", ImGuiTableColumnFlags_WidthStretch, 0.36f);
        ImGui::TableSetupColumn("curves", ImGuiTableColumnFlags_WidthStretch, 0.35f);
        ImGui::TableNextRow(0, ImGui::GetContentRegionAvail().y);
        column("left", left_column, win);
        column("centre", draw_gear_panel, win);
        column("right", right_column, win);
        ImGui::EndTable();
    }
    draw_dialogues(win);
    handle_shortcuts(win);
    ImGui::End();
    draw_layout_window(win);
    draw_design_window(win);
}

// The smaller font in a small window (as large as the screen shows it now), else the larger.
void choose_font() {
    ImGuiIO& io = ImGui::GetIO();
    const bool small =
        io.DisplaySize.x < SMALL_WINDOW_WIDTH || io.DisplaySize.y < SMALL_WINDOW_HEIGHT;
    io.FontDefault = small && io.Fonts->Fonts.Size > 1 ? io.Fonts->Fonts[1] : nullptr;
}

void turn_crank(WorkbenchWindow& win, float seconds) {
    if (!win.playing) {
        win.play_position = win.bench.crank_position;
        return;
    }
    // one revolution in four seconds, whatever the frame rate
    win.play_position =
        std::fmod(win.play_position + seconds * POSITION_COUNT / 4.0, POSITION_COUNT);
    win.bench.crank_position = static_cast<int>(win.play_position);
}

// The next event: one held back from the last frame first, then SDL's.
bool next_event(std::deque<SDL_Event>& held, SDL_Event& event, bool wait) {
    if (!held.empty()) {
        event = held.front();
        held.pop_front();
        return true;
    }
    return wait ? SDL_WaitEventTimeout(&event, 250) == 1 : SDL_PollEvent(&event) == 1;
}

// Shift, Ctrl, Alt and the system key as bits, as an event carries them and as ImGui holds them.
int modifier_bits(Uint16 mod) {
    return ((mod & KMOD_SHIFT) != 0) | ((mod & KMOD_CTRL) != 0) << 1 |
           ((mod & KMOD_ALT) != 0) << 2 | ((mod & KMOD_GUI) != 0) << 3;
}
int modifier_bits(const ImGuiIO& io) {
    return io.KeyShift | io.KeyCtrl << 1 | io.KeyAlt << 2 | io.KeySuper << 3;
}

// ImGui's backend takes the modifiers from SDL's state when it handles an event, which is
// already the state after the last event waiting: the modifiers the event carries are those
// it came with.
void take_modifiers(const SDL_KeyboardEvent& key) {
    ImGuiIO& io = ImGui::GetIO();
    const int bits = modifier_bits(key.keysym.mod);
    io.KeyShift = bits & 1;
    io.KeyCtrl = bits & 2;
    io.KeyAlt = bits & 4;
    io.KeySuper = bits & 8;
}

// A field asked to take the keyboard that has not yet, for a few frames at most.
bool focus_on_its_way(const WorkbenchWindow& win) {
    return (win.focus_request >= 0 || win.refocus_field >= 0) &&
           win.focus_wait_frames < FOCUS_WAIT_FRAMES;
}

bool is_key_or_text(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
}

// Events until none is left; when nothing moves, waits for the next one.
// NOTE: this ImGui sees a key only by its state at a frame: a key pressed and released within
// one frame (or released and pressed again) would be lost, so a second change of the same
// key waits for the next frame, and so does everything after it. So does a change of the
// modifiers after a key: Ctrl let go in the frame that S went down would lose Ctrl+S.
// NOTE: a field asked to take the keyboard has it a frame or two later, and ImGui drops what
// is typed while no field has it: keys and text wait for it, a few frames at most.
// True when there was any.
bool take_events(WorkbenchWindow& win, bool idle) {
    static std::deque<SDL_Event> held;
    const bool keys_wait = focus_on_its_way(win);
    const bool asked = win.focus_request >= 0 || win.refocus_field >= 0;
    win.focus_wait_frames = asked ? std::min(win.focus_wait_frames + 1, FOCUS_WAIT_FRAMES) : 0;
    std::vector<SDL_Scancode> changed;
    SDL_Event event;
    bool any = false;
    for (bool have = next_event(held, event, idle); have; have = next_event(held, event, false)) {
        any = true;
        if (keys_wait && is_key_or_text(event)) {
            held.push_front(event);
            return any;
        }
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
            SDL_Scancode key = event.key.keysym.scancode;
            const bool modifiers_change =
                modifier_bits(event.key.keysym.mod) != modifier_bits(ImGui::GetIO());
            if (std::find(changed.begin(), changed.end(), key) != changed.end() ||
                (!changed.empty() && modifiers_change)) {
                held.push_front(event);
                return any;
            }
            changed.push_back(key);
        }
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) take_modifiers(event.key);
        if (event.type == SDL_QUIT) win.quit = true; // a signal: no questions
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
            win.open_quit = true;
    }
    return any;
}

// Draws the frame built; when times is given, adds the time of each step to it.
void render(const Platform& p, FrameTimes* times, std::chrono::steady_clock::time_point mark) {
    ImGui::Render();
    if (times) times->building.push_back(seconds_since(mark));
    ImGuiIO& io = ImGui::GetIO();
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
               static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    const ImVec4 ground = ImGui::ColorConvertU32ToFloat4(ground_colour());
    glClearColor(ground.x, ground.y, ground.z, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    forget_solid_fills();
    if (times) times->drawing.push_back(seconds_since(mark));
    SDL_GL_SwapWindow(p.window);
    if (times) {
        times->swapping.push_back(seconds_since(mark));
        const ImDrawData* data = ImGui::GetDrawData();
        times->vertices.push_back(data->TotalVtxCount);
        int commands = 0;
        for (int n = 0; n < data->CmdListsCount; ++n)
            commands += data->CmdLists[n]->CmdBuffer.Size;
        times->commands.push_back(commands);
    }
}

int run_window(WorkbenchWindow& win, const Options& o, Platform& p) {
    std::string layout;
    set_up_imgui(p);
    choose_layout_file(layout);
    FrameTimes times;
    uint64_t last_shown = 0;
    auto last = std::chrono::steady_clock::now();
    int quiet_frames = 0; // frames drawn since anything moved or happened
    for (int frame = 0; !win.quit; ++frame) {
        bool moving = win.playing || win.worker.busy() || win.tuner.running() ||
                      o.frame_report > 0 || focus_on_its_way(win);
        // ImGui answers some input over a few frames (a focus, a popup): those are drawn at once
        const bool idle = !moving && quiet_frames > 3;
        if (take_events(win, idle))
            quiet_frames = 0;
        else if (idle)
            continue; // nothing happened: the frame on the screen stands
        auto now = std::chrono::steady_clock::now();
        float seconds = std::chrono::duration<float>(now - last).count();
        last = now;
        if (o.frame_report > 0) time_frame(win, frame, o.frame_report, seconds, times);
        turn_crank(win, seconds);
        exchange_with_worker(win);
        take_tune_progress(win);
        if (win.shown && win.shown->generation != last_shown) {
            last_shown = win.shown->generation;
            times.recalculations.push_back(win.shown->seconds);
            quiet_frames = 0;
        }
        quiet_frames = moving ? 0 : quiet_frames + 1;
        auto built_from = std::chrono::steady_clock::now();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        choose_font();
        ImGui::NewFrame();
        draw_frame(win);
        render(p, frame > 0 && o.frame_report > 0 ? &times : nullptr, built_from);
    }
    if (o.frame_report > 0) report_frames(times);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(); // writes the layout file
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"valvegear workbench: change a dimension, see every notch's events at once"};
    app.add_option("name", o.name,
                   "Engine name (the exact name, else the first four characters choose)");
    // a JSON file read as the data file would be taken for records of its text, and a save
    // would rebuild it as records
    const CLI::Validator not_json(
        [](std::string& path) {
            std::string tail = path.size() >= 5 ? path.substr(path.size() - 5) : std::string();
            for (char& c : tail)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return tail == ".json" ? std::string("names a JSON file, not a data file of engine "
                                                 "records: an engine sheet is given in the "
                                                 "engine's place")
                                   : std::string();
        },
        "");
    app.add_option("--data", o.data_path,
                   std::string("Engine data file (default ") + ENGINE_DATA_FILE + ")")
        ->check(not_json);
    // the options of the batch commands that show figures; `valvegear workbench` has read them
    // as those do before it hands over
    app.add_option("--units", o.units,
                   "Label the lengths as in (inches) or mm (millimetres); never converted")
        ->check(CLI::IsMember({"in", "mm"}));
    const CLI::Validator positive(
        [](std::string& text) {
            double value = 0;
            auto read = std::from_chars(text.data(), text.data() + text.size(), value);
            bool whole = read.ec == std::errc() && read.ptr == text.data() + text.size();
            return whole && std::isfinite(value) && value > 0
                       ? std::string()
                       : "needs a positive number, not '" + text + "'";
        },
        "POSITIVE");
    app.add_option("--link-slot", o.limits.link_slot_half_length,
                   "Half length of the link slot: warn when the die runs beyond its end")
        ->check(positive);
    app.add_option("--link-swing-limit", o.limits.link_swing_deg,
                   "Largest link angle either way before a warning, deg (default 25)")
        ->check(positive);
    app.add_option("--width", o.width, "Width of the window in pixels")
        ->check(CLI::Range(320, 10000));
    app.add_option("--height", o.height, "Height of the window in pixels")
        ->check(CLI::Range(240, 10000));
    app.add_option("--frame-report", o.frame_report,
                   "Time this many frames of a drag, print them and end")
        ->check(CLI::Range(1, 1000000));
    CLI11_PARSE(app, argc, argv);

    WorkbenchWindow win;
    std::string error;
    win.bench.limits = o.limits;
    parse_length_units(o.units, win.bench.units); // engine units when none is given
    if (!open_workbench(win.bench, o.data_path, o.name, error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        return 1;
    }
    // the sheet's settings where no option was typed
    const EngineSheet& sheet = win.bench.sheet;
    if (o.units.empty() && sheet.units) parse_length_units(*sheet.units, win.bench.units);
    if (app.count("--link-slot") == 0 && sheet.link)
        win.bench.limits.link_slot_half_length = sheet.link->slot_half_length;
    if (app.count("--link-swing-limit") == 0 && sheet.limits)
        win.bench.limits.link_swing_deg = sheet.limits->link_swing_deg;
    if (!display_answers(error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        SDL_Quit();
        return 1;
    }
    Platform p;
    std::string title =
        "valvegear workbench - " + (win.bench.name.empty() ? o.data_path : win.bench.name);
    if (!open_platform(o, title, p, error)) {
        std::fprintf(stderr, "valvegear: the workbench needs a window with OpenGL: %s\n",
                     error.c_str());
        close_platform(p);
        return EXIT_NO_OPENGL;
    }
    int status = run_window(win, o, p);
    close_platform(p);
    return status;
}
