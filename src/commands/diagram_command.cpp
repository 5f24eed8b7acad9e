// commands/diagram_command.cpp: calculates one engine at several notches and has the picture
// module draw one of the valve diagrams of pictures/. Reads the data file only.
#include "commands/diagram_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "commands/command_support.h"
#include "commands/figure_output.h"
#include "commands/picture_access.h"
#include "commands/picture_output.h"
#include "core/cut_off_search.h"
#include "core/worn_gear.h"
#include "records/sheet_file.h"

namespace {
// A cut-off that is not finite prints as none, so a legend never shows nan or inf. A value of
// 62.34 gives 62.3 %.
std::string percent_text(double value) {
    if (!std::isfinite(value)) return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", value);
    return text;
}

} // namespace

// Judges by the path alone, so run_diagram_command can refuse a wrong ending before it loads or
// calculates anything.
bool diagram_file_kind_known(const std::string& output_path) {
    PictureKind file = picture_kind_for_path(output_path);
    if (file == PictureKind::PNG || file == PictureKind::SVG || file == PictureKind::PDF)
        return true;
    std::fprintf(stderr, "valvegear: the diagram file '%s' must end in .png, .svg or .pdf\n",
                 output_path.c_str());
    return false;
}

bool parse_diagram_notches(const DiagramOptions& options, std::vector<double>& values) {
    const bool by_angle = !options.angles.empty();
    const std::vector<std::string>& texts = by_angle ? options.angles : options.cutoffs;
    // Exactly one of the two lists must be filled. With both, by_angle and the right side are both
    // true; with neither, both are false; either way they are equal and the request is refused.
    if (by_angle == !options.cutoffs.empty()) {
        std::fprintf(stderr, "valvegear: give the notches either as --angles or as --cutoffs\n");
        return false;
    }
    // This counts the notches as typed. The caller checks again once it knows how many axle places
    // multiply them.
    if (texts.size() > static_cast<size_t>(DIAGRAM_MAX_NOTCHES)) {
        std::fprintf(stderr, "valvegear: a diagram shows at most %d notches\n",
                     DIAGRAM_MAX_NOTCHES);
        return false;
    }
    for (const std::string& text : texts) {
        double value;
        // Full gear travels through the list of numbers as an infinity whose sign names the gear:
        // full becomes plus, -full becomes minus. Only the cut-off list takes these words; among
        // angles they go to parse_angle like any other text.
        if (!by_angle && (text == "full" || text == "-full")) {
            values.push_back(text[0] == '-' ? -DIAGRAM_FULL_GEAR : DIAGRAM_FULL_GEAR);
            continue;
        }
        // parse_angle is handed the option's name, while parse_decimal is not, so the message for
        // a bad cut-off is printed here.
        if (by_angle ? !parse_angle("--angles", text, value) : !parse_decimal(text, value)) {
            if (!by_angle)
                std::fprintf(stderr, "valvegear: '%s' is not a cut-off in %% of stroke\n",
                             text.c_str());
            return false;
        }
        values.push_back(value);
    }
    return true;
}

namespace {
// The lifting-arm angle of a cut-off: found in forward gear, or in back gear for one written
// with a minus sign; false with the message when the gear cannot give it.
bool angle_for_cut_off(const EngineRecord& engine, const CylinderLine& line, double value,
                       double& angle) {
    // The sign picks only the gear and the search gets the magnitude: -25 looks for 25 % in back
    // gear. Zero counts as forward.
    const int gear = value < 0 ? BACK_GEAR : FORWARD_GEAR;
    // Default limits are used here; the ones the user or the sheet sets go to the full-gear search
    // only.
    NotchSearch search =
        find_cut_off_setting(engine, line, gear, std::fabs(value), NotchingLimits{});
    if (!search.found) {
        std::fprintf(stderr,
                     "valvegear: --cutoffs: no notch in %s gear gives a cut-off of %s %% "
                     "of stroke: %s\n",
                     gear == FORWARD_GEAR ? "forward" : "back",
                     degrees_text(std::fabs(value)).c_str(), search.reason.c_str());
        return false;
    }
    angle = search.notch.angle_deg;
    return true;
}

// The lifting-arm angle of full gear, forward or back, within limits; false with the message.
bool angle_for_full_gear(const EngineRecord& engine, const CylinderLine& line, int gear,
                         const NotchingLimits& limits, double& angle) {
    // The scan of the gear feeds the search for its full-gear notch, and both must be given the
    // same limits so that they cover the same range.
    NotchSearch search =
        find_full_gear(engine, line, scan_gear(engine, line, gear, 0, true, limits), limits);
    if (!search.found) {
        std::fprintf(stderr, "valvegear: --cutoffs: %s\n", search.reason.c_str());
        return false;
    }
    angle = search.notch.angle_deg;
    return true;
}

// Warnings for the notches whose linkage could not be placed everywhere.
bool warn_failures(const std::vector<DiagramNotch>& notches) {
    // Prints each failure line of each run and tells the caller whether there was one, which
    // decides the exit status.
    bool any = false;
    for (const DiagramNotch& notch : notches)
        for (const std::string& line : notch.run->failure_lines) {
            std::fprintf(stderr, "warning: at %s deg: %s\n",
                         degrees_text(notch.run->lifting_arm_deg).c_str(), line.c_str());
            any = true;
        }
    return any;
}
// The edges of one notch's shaded range, as its run's valve table holds them.
struct ShadeEdges {
    // One entry more than POSITION_COUNT, because positions run from 0 to POSITION_COUNT
    // inclusive, as in the loop of shade_axle.
    double upper[POSITION_COUNT + 1];
    double lower[POSITION_COUNT + 1];
};

// Refuses a shading that the kind of diagram or the axle option cannot support. An empty shade is
// accepted and means none.
bool shade_known(const DiagramOptions& options, DiagramKind kind, const AxleRange& axle) {
    if (options.shade.empty()) return true;
    if (options.shade != "worn" && options.shade != "axle") {
        std::fprintf(stderr, "valvegear: --shade takes worn or axle, not '%s'\n",
                     options.shade.c_str());
        return false;
    }
    if (kind != DiagramKind::PORT_OPENING && kind != DiagramKind::VALVE_TRAVEL) {
        std::fprintf(stderr, "valvegear: --shade: only the port-opening and valve-travel "
                             "diagrams shade a range\n");
        return false;
    }
    // A single axle rise is not enough, since this shading spans the fall and the rise.
    if (options.shade == "axle" && !axle.given) {
        std::fprintf(stderr, "valvegear: --shade axle needs the range --axle-rise FALL:RISE\n");
        return false;
    }
    return true;
}

// Each notch's worn envelope (notch k drawn at places[k % places.size()]) shaded behind it.
void shade_worn(const EngineRecord& engine, const CylinderLine& line,
                const std::vector<GearCondition>& places, const PinClearances& pins,
                std::vector<DiagramNotch>& notches,
                std::vector<std::unique_ptr<ShadeEdges>>& edges) {
    for (size_t k = 0; k < notches.size(); ++k) {
        // The notches were made value by value with the places as the inner loop, so the remainder
        // recovers the place: with three places, notch 4 has 4 % 3 = 1, the drawn place of the
        // second value. The list of places must not be empty and must be the one the notches were
        // calculated with.
        GearCondition worn = places[k % places.size()];
        worn.pins = pins;
        WornNotch w = calculate_worn_notch(engine, line, notches[k].run->lifting_arm_deg, worn);
        // Each ShadeEdges has its own allocation because the notches keep raw pointers into its
        // arrays. Growing the vector moves only the owning pointers, not the arrays.
        edges.push_back(std::make_unique<ShadeEdges>());
        // The envelope belongs to a result that ends with this iteration, so it is copied into
        // storage that outlives the loop.
        std::copy(w.envelope.upper, w.envelope.upper + POSITION_COUNT + 1, edges.back()->upper);
        std::copy(w.envelope.lower, w.envelope.lower + POSITION_COUNT + 1, edges.back()->lower);
        notches[k].shade_upper = edges.back()->upper;
        notches[k].shade_lower = edges.back()->lower;
        notches[k].shade_label = "the worn pins' envelope (" + pin_clearances_text(pins) + ")";
    }
}

// The axle's range shaded behind each notch's drawn place: the notches come in threes, at the
// fall, the drawn place and the rise.
void shade_axle(std::vector<DiagramNotch>& notches,
                std::vector<std::unique_ptr<ShadeEdges>>& edges) {
    // Steps over whole threes: six notches give k = 0 and k = 3. It relies on each value having
    // been calculated at three places in a row.
    for (size_t k = 0; k + 2 < notches.size(); k += 3) {
        edges.push_back(std::make_unique<ShadeEdges>());
        ShadeEdges& e = *edges.back();
        for (int i = 0; i <= POSITION_COUNT; ++i) {
            // The band starts at the fall's valve position and widens over the other two.
            // Positions of 0.5, 0.7 and 0.6 give 0.7 above and 0.5 below, so a drawn place outside
            // its two ends still lies within the band.
            e.upper[i] = e.lower[i] = notches[k].run->valve[i];
            for (size_t n = k + 1; n < k + 3; ++n) {
                e.upper[i] = std::max(e.upper[i], notches[n].run->valve[i]);
                e.lower[i] = std::min(e.lower[i], notches[n].run->valve[i]);
            }
        }
        // Only the middle notch of the three carries the band, so it is shaded once and not three
        // times.
        notches[k + 1].shade_upper = e.upper;
        notches[k + 1].shade_lower = e.lower;
        notches[k + 1].shade_label = "the axle's range on its springs";
    }
}
} // namespace

// Appends one run and one notch for each value and place, with places innermost; the shading
// functions depend on that order. On failure the entries of earlier values remain in both vectors.
bool calculate_diagram_notches(const DiagramOptions& options, const EngineRecord& engine,
                               const CylinderLine& line, const std::vector<double>& values,
                               const NotchingLimits& limits,
                               std::vector<std::unique_ptr<RunTables>>& runs,
                               std::vector<DiagramNotch>& notches,
                               const std::vector<GearCondition>& places) {
    const bool by_angle = !options.angles.empty();
    for (double value : values) {
        // Equality is exact here because the marker is an infinity, which no search result or
        // rounding has touched. For angles the test is switched off.
        const bool full = !by_angle && std::fabs(value) == DIAGRAM_FULL_GEAR;
        const int gear = value < 0 ? BACK_GEAR : FORWARD_GEAR;
        double angle = value;
        // One of three paths sets the angle: full gear is searched within limits, a cut-off is
        // searched by its percentage, and an angle is used as typed. The search runs once per
        // value, before the places, so the same arm angle is drawn at each axle place.
        if (full ? !angle_for_full_gear(engine, line, gear, limits, angle)
                 : !by_angle && !angle_for_cut_off(engine, line, value, angle))
            return false;
        for (const GearCondition& place : places) {
            // The notch stores a plain pointer to this run, so the run needs a fixed address while
            // the vector grows, and runs must outlive notches.
            runs.push_back(std::make_unique<RunTables>());
            calculate_run_tables(engine, angle, *runs.back(), line, place);
            const std::string at = " at " + degrees_text(angle) + " deg";
            // The label supplies the half the user did not type: an angle gets the cut-off
            // calculated from its run, and a cut-off or full gear gets the arm angle that was
            // found.
            std::string label =
                by_angle ? degrees_text(angle) + " deg, cut-off " +
                               percent_text(mean_cut_off(*runs.back()))
                : full ? std::string(gear == FORWARD_GEAR ? "full gear" : "full back gear") + at
                       : "cut-off " + degrees_text(std::fabs(value)) + " %" + at;
            // A rise gets an explicit plus; a fall already shows its minus. At zero the axle is
            // not mentioned.
            if (place.axle_rise != 0)
                label += ", axle " + std::string(place.axle_rise > 0 ? "+" : "") +
                         degrees_text(place.axle_rise);
            if (gear_run_failed(*runs.back())) label += ", positions failed";
            notches.push_back({runs.back().get(), label});
        }
    }
    return true;
}

std::string diagram_kind_list() {
    std::string list;
    const size_t count = std::size(DIAGRAM_KINDS);
    // The separator depends on the place in the table: nothing before the first name, or before
    // the last, a comma before those between. With five kinds, k = 4 takes the or.
    for (size_t k = 0; k < count; ++k)
        list += std::string(k == 0 ? "" : k + 1 == count ? " or " : ", ") + DIAGRAM_KINDS[k].name;
    return list;
}

bool diagram_kind_for_name(const std::string& name, DiagramKind& kind) {
    // Indicator entries are skipped because the DiagramKind in their row does not describe them:
    // the table gives the indicator cards PORT_OPENING.
    for (const DiagramKindName& k : DIAGRAM_KINDS)
        if (name == k.name && !k.indicator) {
            kind = k.kind;
            return true;
        }
    return false;
}

int run_diagram_command(const DiagramOptions& options) {
    const GearConditionOptions& asked = options.condition;
    const bool condition_asked = !asked.valve.set_at.empty() ||
                                 !asked.valve.spindle_error.empty() || !asked.axle_rise.empty();
    // Indicator cards branch off before the valve-diagram options are read. They are refused if
    // the valve setting, spindle error or axle rise is given, so that these are not silently
    // ignored.
    for (const DiagramKindName& k : DIAGRAM_KINDS)
        if (options.kind == k.name && k.indicator) {
            if (condition_asked) {
                std::fprintf(stderr, "valvegear: the indicator cards are of the gear as drawn: "
                                     "they take no --valve-set-at, --spindle-error or "
                                     "--axle-rise\n");
                return 1;
            }
            return run_indicator_diagram(options);
        }
    DiagramKind kind;
    if (!diagram_kind_for_name(options.kind, kind)) {
        std::fprintf(stderr, "valvegear: --kind takes %s, not '%s'\n", diagram_kind_list().c_str(),
                     options.kind.c_str());
        return 1;
    }
    if (!diagram_file_kind_known(options.output_path)) return 1;
    const PictureKind file = picture_kind_for_path(options.output_path);
    std::vector<double> values;
    if (!parse_diagram_notches(options, values)) return 1;
    FigureUnits figure_units;
    CheckLimits checks;
    // The options are read once as typed, so a mistake in them is reported before the data file is
    // opened. They are read again below, joined with what the loaded sheet supplies.
    if (!read_figure_options(options.figures, figure_units, checks)) return 1;
    NotchingLimits limits;
    if (!read_full_gear_options(options.full_gear, limits)) return 1;
    EngineSheet sheet;
    if (!load_engine_for_output(sheet, options.data_path, options.name, options.output_path))
        return 1;
    read_figure_options(sheet_figure_options(options.figures, sheet), figure_units, checks);
    read_full_gear_options(sheet_full_gear_options(options.full_gear, sheet), limits);
    // This waits until the sheet's options are in, since the sheet may be what tells where full
    // gear is. It matters only when one of the cut-offs is full.
    for (double value : values)
        if (options.angles.empty() && std::fabs(value) == DIAGRAM_FULL_GEAR &&
            !full_gear_known(limits))
            return 1;
    const EngineRecord engine = sheet.engine;
    double A = engine.dimensions.admission_sign;
    // The sign must be exactly 1 or -1 because the ports are laid out by it; any other value stops
    // the command before a run is calculated.
    if (A != 1 && A != -1) {
        std::fprintf(stderr,
                     "valvegear: the admission switch of %s is %g, neither 1 (inside) nor "
                     "-1 (outside admission): the ports of a diagram need one of them\n",
                     engine.name, A);
        return 1;
    }
    const CylinderLine line = cylinder_line_of(sheet);
    GearCondition condition;
    AxleRange axle;
    if (!read_gear_condition_options(options.condition, sheet, line, condition, &axle)) return 1;
    // a range draws each notch at the fall, the drawn place and the rise
    const std::vector<GearCondition> places = axle_places(condition, axle);
    // The limit applies to curves, not notches: four notches over a range of three places make 4 *
    // 3 = 12 curves. Dividing by three in the message gives the number of notches that still fits.
    if (values.size() * places.size() > static_cast<size_t>(DIAGRAM_MAX_NOTCHES)) {
        std::fprintf(stderr,
                     "valvegear: a diagram shows at most %d curves: with --axle-rise FALL:RISE "
                     "each notch is drawn three times, so give at most %d notches\n",
                     DIAGRAM_MAX_NOTCHES, DIAGRAM_MAX_NOTCHES / 3);
        return 1;
    }
    // Checked only now because the axle shading needs to know whether a range was read with the
    // gear's condition.
    if (!shade_known(options, kind, axle)) return 1;
    PinClearances pins;
    if (!read_pin_clearance_options(options.pins, sheet, pins)) return 1;
    if (options.shade == "worn" && !any_clearance(pins)) {
        std::fprintf(stderr, "valvegear: --shade worn: no pin has clearance: give "
                             "--pin-clearance or the sheet's pins section\n");
        return 1;
    }
    // These runs, and the edges below, own the arrays that the notches point into, so they must
    // stay alive until the picture's bytes are made.
    std::vector<std::unique_ptr<RunTables>> runs;
    std::vector<DiagramNotch> notches;
    if (!calculate_diagram_notches(options, engine, line, values, limits, runs, notches, places))
        return 1;
    std::vector<std::unique_ptr<ShadeEdges>> edges;
    // Shading follows the calculation because it reads each run's arm angle or valve table.
    if (options.shade == "worn") shade_worn(engine, line, places, pins, notches, edges);
    if (options.shade == "axle") shade_axle(notches, edges);
    DiagramUnits units;
    units.name = figure_units.short_name;
    std::vector<unsigned char> bytes;
    std::string error;
    const PictureModule* pictures = picture_module(error);
    // Without a picture module the short circuit leaves made false and skips the call, and error
    // keeps what picture_module put there for write_picture_file.
    bool made = pictures && pictures->diagram_bytes(file, kind, notches, units, bytes, error);
    if (!write_picture_file(options.output_path, made, bytes, error, "diagram")) return 1;
    // Failed positions do not hold the picture back: it is written first, then the warnings are
    // printed and the status becomes 3.
    return warn_failures(notches) ? 3 : 0;
}
