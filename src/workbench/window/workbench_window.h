// workbench/window/workbench_window.h: the workbench's window: what it keeps between frames
// beside the workbench's own state, and the panels that draw it.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workbench/indicator_run.h"
#include "workbench/layout_run.h"
#include "workbench/limit_spans.h"
#include "workbench/recalculation.h"
#include "workbench/tune_run.h"
#include "workbench/warnings.h"
#include "workbench/workbench_state.h"

// What the status line says: a notice, a store, or a save that stored nothing.
enum class StatusKind { NOTICE, STORED, REFUSED };

struct WorkbenchWindow {
    Workbench bench;
    Recalculator worker;
    RecalculationJob requested; // the last job asked for
    bool requested_once = false;
    std::optional<RecalculationResult> shown; // the newest answer, drawn until the next one
    std::vector<GearWarning> warnings;        // of the shown answer
    std::vector<TableNotch> notch_table;      // the last one the worker made
    char cut_off_text[24] = "25";             // the cut-off field beside the lifting arm
    std::string cut_off_message;              // what the last search found, or why not
    bool cut_off_refused = false;
    double cut_off_notch_deg = 0; // the notch when it was said

    bool playing = false;         // the crank turns by itself
    double play_position = 0;     // crank position while playing, fractional
    int highlighted = -1;         // dimension a hovered warning points at
    int focus_request = -1;       // dimension whose field takes the keyboard next frame
    int open_group_of = -1;       // dimension whose group is opened in the next frame
    int refocus_field = -1;       // field re-entered after an arrow step
    int active_field = -1;        // field being dragged or typed into in this frame
    int focus_wait_frames = 0;    // frames a field has been about to take the keyboard
    float below_canvas = 0;       // pixels the gear's controls took in the last frame
    float event_table_height = 0; // pixels the events at the notch took when last drawn
    std::string status;           // the last save's message, or another notice
    std::string status_warning;
    StatusKind status_kind = StatusKind::NOTICE;
    std::optional<SaveConflict> conflict; // a save's conflict, its dialogue open
    char save_name[64] = "";              // the name of the save-as dialogue
    bool open_save_as = false;
    bool open_quit = false;
    int engine_wanted = -1; // engine chosen while changes were not saved
    bool quit = false;

    TuneRunner tuner;
    bool tune_open = false;         // the Tune panel is open beside the dimensions
    bool tune_shown_next = false;   // its tab is brought forward in the next frame
    bool tune_has_keyboard = false; // it has the keyboard: Tab is its own
    TuneChoices tune_choices;
    TuneProblem tune_problem;                // of the tune last started
    std::string tune_error;                  // why the last tune could not start
    std::optional<TuneTrialView> tune_trial; // the trial last shown while the tune runs
    std::optional<TuneResult> tune_result;   // of the tune that ended last

    LayoutChecker rules;               // the layout rules of the values in hand
    std::optional<LayoutCheck> layout; // their last answer
    bool layout_open = false;          // the Layout rules window shows
    DesignRunner designer;             // the New from requirements window's design
    bool design_open = false;
    Requirements requirements;   // as the window's fields hold them
    std::string design_message;  // why the last design was refused, or what it made
    bool indicator_open = false; // the Indicator tab is brought forward in the next frame
    std::string group_problem;   // why the cylinder and reverser group refused a value
};

// [SECTION] Colours

constexpr ImU32 COLOUR_HEAD = IM_COL32(240, 140, 50, 255);     // head end, cut-off
constexpr ImU32 COLOUR_HEAD_2 = IM_COL32(250, 200, 120, 255);  // head end, release
constexpr ImU32 COLOUR_CRANK = IM_COL32(70, 150, 245, 255);    // crank end, cut-off
constexpr ImU32 COLOUR_CRANK_2 = IM_COL32(150, 200, 250, 255); // crank end, release
constexpr ImU32 COLOUR_FAILED = IM_COL32(235, 60, 60, 255);    // a gear that cannot be built
constexpr ImU32 COLOUR_CAUTION = IM_COL32(245, 165, 70, 255);  // a check its figures pass beyond
constexpr ImU32 COLOUR_CHANGED =
    IM_COL32(250, 210, 90, 255); // a value that differs from the stored
constexpr ImU32 COLOUR_STORED = IM_COL32(110, 215, 120, 255); // a save that stored
constexpr ImU32 COLOUR_GRID = IM_COL32(255, 255, 255, 28);
constexpr ImU32 COLOUR_AXIS = IM_COL32(255, 255, 255, 110);
constexpr ImU32 COLOUR_TEXT_DIM = IM_COL32(255, 255, 255, 150);
constexpr ImU32 COLOUR_NOTCH = IM_COL32(255, 255, 255, 140);
constexpr ImU32 COLOUR_TRIAL = IM_COL32(200, 130, 255, 255); // a trial of the tune as it runs
constexpr ImU32 COLOUR_VALVE = IM_COL32(120, 220, 150, 255); // the valve's travel
constexpr ImU32 COLOUR_PORT = IM_COL32(240, 200, 90, 150);   // a port's full opening
// The shade of a setting past a limit of the gear: red where it cannot be placed, amber else.
ImU32 limit_colour(BeyondLimit limit);
// The same colour drawn faint, for the stored engine behind the live one.
ImU32 faint(ImU32 colour);
// Red for a warning that makes the figures meaningless, amber for the others.
ImU32 warning_colour(const GearWarning& warning);

// [SECTION] Panels

void draw_toolbar(WorkbenchWindow& win);
void draw_dimension_panel(WorkbenchWindow& win);
// The line of stroke and the reverser's ends, under the dimensions.
void draw_cylinder_reverser_group(WorkbenchWindow& win);
// A number's drag field the width of its cell, shown to decimals; its step suits the value's
// size, finer with Shift. Whether the drag changed value.
bool drag_number(const char* id, double& value, int decimals);
void draw_gear_panel(WorkbenchWindow& win);
void draw_event_table(WorkbenchWindow& win);
// The notches of the usual cut-offs, forward and back (notch_table_panel.cpp).
void draw_notch_table(WorkbenchWindow& win);
void draw_sweep_plots(WorkbenchWindow& win, float height);
// The valve at the notch over a revolution (valve_panels.cpp).
void draw_port_opening(WorkbenchWindow& win, float height);
void draw_valve_travel(WorkbenchWindow& win, float height);
void draw_oval(WorkbenchWindow& win, float height);
void draw_zeuner(WorkbenchWindow& win, float height);
void draw_warnings(WorkbenchWindow& win);
void draw_dialogues(WorkbenchWindow& win);
// The dialogue of a save that found another program's change, while win.conflict holds one.
void show_save_conflict(WorkbenchWindow& win);
// The tune in the left column, beside the dimensions: it never covers the gear or the curves.
void draw_tune_panel(WorkbenchWindow& win);
// The layout rules of the values in hand, each failing one with its change to apply.
void draw_layout_window(WorkbenchWindow& win);
// The requirements of a new engine, its design, and the result opened as the engine in hand.
void draw_design_window(WorkbenchWindow& win);
// Both ends' ideal cards at the notch and their mean effective pressures over the sweep, in a
// tab below the curves, height pixels tall.
void draw_indicator_panel(WorkbenchWindow& win, float height);
// The rules' findings on the gear where they apply: the lever's lean, the union link's angle.
// at maps engine units to pixels.
void draw_layout_marks(const WorkbenchWindow& win, ImDrawList* draw, const double (*x)[POINT_COUNT],
                       const double (*y)[POINT_COUNT], int i,
                       const std::function<ImVec2(double, double)>& at);
// Takes the tune's last trial while it runs, and its result once it has ended.
void take_tune_progress(WorkbenchWindow& win);

// [SECTION] Actions shared by the keys and the buttons

void save_under_name(WorkbenchWindow& win, const std::string& name);
// The status line says what a save (or an answer to its conflict) did.
void show_save_outcome(WorkbenchWindow& win, const SaveOutcome& out);
// Ctrl+S: the name in hand, or the save-as dialogue for an engine without one.
void save_in_hand(WorkbenchWindow& win);
void undo_change(WorkbenchWindow& win);
// The dimension's field takes the keyboard (its group opened); a switch is only highlighted.
void go_to_dimension(WorkbenchWindow& win, int k);
void redo_change(WorkbenchWindow& win);
// The keys that work everywhere in the window.
void handle_shortcuts(WorkbenchWindow& win);
// Whether the key, by the UI library's own name for it, was pressed this frame (with repeat,
// also again while held).
bool key_pressed(ImGuiKey key, bool repeat = true);
// Asks the worker for the values in hand when they differ from those last asked for, and
// takes its newest answer.
void exchange_with_worker(WorkbenchWindow& win);
