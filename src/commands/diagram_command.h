// commands/diagram_command.h: valve diagrams of several notches of one engine, as a PNG, SVG
// or PDF picture: port opening, valve travel, the oval and the polar valve diagram.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "commands/figure_output.h"
#include "commands/indicator_command.h"
#include "core/state.h"
#include "pictures/diagrams.h"
#include "pictures/indicator_diagram.h"
#include "records/data_file.h"

struct DiagramOptions {
    std::string name;                 // engine, chosen by its first four characters
    std::string kind;                 // one of DIAGRAM_KINDS
    std::vector<std::string> angles;  // lifting-arm angles relative to mid gear, degrees
    std::vector<std::string> cutoffs; // or cut-offs in percent of stroke, -C in back gear
    std::string output_path;          // .png, .svg or .pdf
    std::string data_path = ENGINE_DATA_FILE;
    FigureOptions figures;          // --units: the unit the axes are labelled with
    FullGearOptions full_gear;      // where full gear is, for a cut-off of full
    SteamOptions steam;             // the indicator cards' figures
    GearConditionOptions condition; // the valve as set, the axle's rise or range; empty: drawn
    std::string shade;              // "worn", "axle" or empty: what is shaded behind the curves
    PinClearanceOptions pins;       // the worn pins, over the sheet's pins section
};

// A cut-off of full: full gear, forward (minus: back).
constexpr double DIAGRAM_FULL_GEAR = HUGE_VAL;

// Whether the diagram file is a PNG, SVG or PDF; false with the message.
bool diagram_file_kind_known(const std::string& output_path);

// The notches asked for: the angles, or the cut-offs of --cutoffs; false with the message.
bool parse_diagram_notches(const DiagramOptions& options, std::vector<double>& values);

// The indicator cards of the notches; the exit status.
int run_indicator_diagram(const DiagramOptions& options);

// The steam of an indicator page in words: chest and back pressure and whether the steam is
// throttled (at rpm).
std::string indicator_steam_words(const IndicatorSetup& setup, double rpm);
// One notch's cards as the indicator page draws them, gauge pressures in the page's unit.
IndicatorDiagramNotch indicator_diagram_notch(const NotchIndicator& cards,
                                              const IndicatorSetup& setup,
                                              const std::string& label);

// The runs of the notches of the engine on its line of stroke (values: the angles, or the
// cut-offs of --cutoffs, full gear found within limits) in the order given, each with its
// legend's label; false (with the message) for a cut-off that its gear cannot give.
// Each notch is drawn at every one of places, in their order, the legend saying the axle's
// place where it is not the drawn one.
bool calculate_diagram_notches(const DiagramOptions& options, const EngineRecord& engine,
                               const CylinderLine& line, const std::vector<double>& values,
                               const NotchingLimits& limits,
                               std::vector<std::unique_ptr<RunTables>>& runs,
                               std::vector<DiagramNotch>& notches,
                               const std::vector<GearCondition>& places = {GearCondition{}});

// The kinds --kind takes, in the order its help names them.
struct DiagramKindName {
    const char* name;
    bool indicator;   // the indicator cards (run_indicator_diagram), not a valve diagram
    DiagramKind kind; // of a valve diagram
};
constexpr DiagramKindName DIAGRAM_KINDS[] = {
    {"port-opening", false, DiagramKind::PORT_OPENING},
    {"valve-travel", false, DiagramKind::VALVE_TRAVEL},
    {"oval", false, DiagramKind::OVAL},
    {"zeuner", false, DiagramKind::ZEUNER},
    {"indicator", true, DiagramKind::PORT_OPENING},
};
// "port-opening, valve-travel, oval, zeuner or indicator"
std::string diagram_kind_list();

// The valve diagram of its name; false for another (the indicator cards among them).
bool diagram_kind_for_name(const std::string& name, DiagramKind& kind);

// Runs the command; returns the exit status (0, 1 on errors, 3 when positions failed).
int run_diagram_command(const DiagramOptions& options);
