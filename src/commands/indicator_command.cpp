// commands/indicator_command.cpp: the indicator cards' figures by notch and cylinder end.
// Needs the notches of the events command and the cards of core/notch_indicator.cpp.
#include "commands/indicator_command.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "commands/command_support.h"
#include "commands/text_table.h"
#include "core/cylinder_line.h"
#include "core/notch_indicator.h"
#include "core/parallel.h"
#include "records/sheet_file.h"

namespace {
// Needed only in read_speed, where the wheel's diameter becomes its circumference.
constexpr double PI = 3.14159265358979323846;

// [SECTION] Units shown

// The units the figures are shown in: the pressure unit's own family.
struct ShownUnits {
    // Each name is followed by the unit's size in SI. The figures are kept in SI and divided by
    // that size to be shown; only a typed speed goes the other way and is multiplied.
    const char* work; // per cycle of one end
    double work_si;
    const char* volume;
    double volume_si;
    const char* mass;
    double mass_si;
    const char* power;
    double power_si;
    const char* force;
    double force_si;
    const char* speed;
    double speed_si;
};
// Filled by position, so the order must follow the struct. The ihp is 550 ft lbf a second: 550
// times 1.3558179483314004 gives its 745.69987 W.
constexpr ShownUnits IMPERIAL = {"ft lbf", 1.3558179483314004, "ft3", 0.028316846592,
                                 "lb",     0.45359237,         "ihp", 745.69987158227022,
                                 "lbf",    4.4482216152605,    "mph", 0.44704};
// Power and force are shown in thousands, so 250000 N is shown as 250 kN; 36 km/h times 1 / 3.6 is
// 10 m/s.
constexpr ShownUnits METRIC = {"J",  1.0,    "L",  0.001,  "kg",   1.0,
                               "kW", 1000.0, "kN", 1000.0, "km/h", 1 / 3.6};

// Only the name psi picks the imperial set; any other pressure unit gets the metric one. The unit
// must not be null.
const ShownUnits& shown_units(const PressureUnit* unit) {
    // The std::string makes this a comparison of the text, not of two pointers.
    return std::string(unit->name) == "psi" ? IMPERIAL : METRIC;
}

// [SECTION] Options

// A typed figure over the sheet's; false, with the error, when it is not a number.
bool over(const std::string& text, const char* name, std::optional<double>& figure) {
    // Empty text means the option was not typed: the sheet's figure stays, or stays unset.
    if (text.empty()) return true;
    double value;
    if (!parse_decimal(text, value)) {
        std::fprintf(stderr, "valvegear: --%s must be a number, not '%s'\n", name, text.c_str());
        return false;
    }
    // Reached only after the text was parsed, so a bad option leaves the sheet's figure as it was.
    figure = value;
    return true;
}

// One row of the table: the notch, its cards and whether it is to be counted as failed.
struct IndicatorRow {
    // The asked cut-off inside is empty when the notch came from an angle.
    EventsRow notch;
    // Calculated from this same notch's arm angle and events, so the two must be kept together.
    NotchIndicator cards;
};

// The crank's revolutions per minute from --rpm or --speed; false, with the error.
bool read_speed(const SteamOptions& o, const SheetSteam& steam, const std::string& units,
                double& rpm) {
    // 0 stands for no speed given; the heading and the JSON both test for rpm > 0.
    rpm = 0;
    // Each option alone fixes the revolutions, so two of them could contradict each other.
    if (!o.rpm.empty() && !o.speed.empty()) {
        std::fprintf(stderr, "valvegear: give --rpm or --speed, not both\n");
        return false;
    }
    if (!o.rpm.empty()) {
        // Written as !(rpm >= 0) so that a NaN, which fails every ordered comparison, is refused
        // together with the negative numbers.
        if (!parse_decimal(o.rpm, rpm) || !(rpm >= 0)) {
            std::fprintf(stderr, "valvegear: --rpm must be a number at least 0, not '%s'\n",
                         o.rpm.c_str());
            return false;
        }
        return true;
    }
    // Neither option typed is no error here: the caller gets true and an rpm of 0.
    if (o.speed.empty()) return true;
    double speed;
    if (!parse_decimal(o.speed, speed) || !(speed >= 0)) {
        std::fprintf(stderr, "valvegear: --speed must be a number at least 0, not '%s'\n",
                     o.speed.c_str());
        return false;
    }
    // This is the diameter after any typed one was laid over the sheet's, so read_steam_options
    // has to run first.
    if (!steam.wheel_diameter || !(*steam.wheel_diameter > 0)) {
        std::fprintf(stderr, "valvegear: --speed needs the driving wheels' diameter: "
                             "--wheel-diameter or the sheet's wheel_diameter\n");
        return false;
    }
    // The speed's unit follows the pressure unit, psi where none is given. A null unit is replaced
    // by psi below, because shown_units reads its name.
    const PressureUnit* unit = pressure_unit(steam.pressure_units.value_or("psi"));
    // Only mm is taken as millimetres; any other length unit counts as inches.
    double metres = units == "mm" ? 0.001 : 0.0254;
    double wheel = *steam.wheel_diameter * metres;
    // One turn of the wheel is one turn of the crank. With psi, 60 mph on an 80 inch wheel is
    // 26.82 m/s over a circumference of 6.384 m: 4.202 turns a second, or 252.1 rpm.
    rpm = speed * shown_units(unit ? unit : pressure_unit("psi")).speed_si / (PI * wheel) * 60;
    return true;
}

// [SECTION] Text table

const char* gear_name(int gear) {
    // Any value other than FORWARD_GEAR reads as back.
    return gear == FORWARD_GEAR ? "forward" : "back";
}

// Takes the decimals before the width, the reverse of table_cell, so that the width can default to
// the 10 characters most figure columns have.
std::string cell(double value, int decimals, int width = 10) {
    return table_cell(value, width, decimals);
}

void print_heading(const EngineRecord& engine, const IndicatorSetup& setup, double rpm) {
    const ShownUnits& u = shown_units(setup.unit);
    std::printf("  ENGINE: %s\n", printable_name(engine.name).c_str());
    if (setup.wire_drawing)
        std::printf("  Cards throttled through the port openings at %g rpm\n", rpm);
    else
        std::printf("  Ideal cards (no wire-drawing)%s\n",
                    rpm > 0 ? "" : ": no speed was given to throttle the steam at");
    // Units are named once here because the column names below leave them out; the order matters
    // for steam, which has a volume and a mass column under the same name.
    std::printf("  Pressures in %s, gauge; work per cycle of an end in %s; steam admitted per "
                "stroke in %s at chest pressure and in %s; power in %s; tractive effort at the "
                "rail in %s\n",
                setup.unit->name, u.work, u.volume, u.mass, u.power, u.force);
    const char* columns[] = {"gear", "asked", "arm deg", "end",      "cut-off", "MEP",     "p cut",
                             "work", "steam", "steam",   "imbal. %", "power",   "tractive"};
    // These widths must match the cells print_end_line lays out. The first three add up to 8 + 7 +
    // 10 = 25, the blank it leaves on a crank end's line.
    const int widths[] = {8, 7, 10, 7, 9, 10, 10, 10, 10, 10, 10, 10, 10};
    // 13 is the length of both arrays: a new column needs a name, a width, a higher bound here and
    // a cell in print_end_line.
    for (int k = 0; k < 13; ++k)
        std::printf("%s", table_cell(columns[k], widths[k]).c_str());
    std::printf("\n");
}

// A notch takes two lines. The head end's also carries what belongs to the notch or the whole
// engine; the crank end's leaves those columns out, so the head end has to be printed first.
void print_end_line(const IndicatorRow& row, int end, const IndicatorSetup& setup) {
    const ShownUnits& u = shown_units(setup.unit);
    const NotchFigures& n = row.notch.notch;
    const EndWork& w = row.cards.ends[end];
    std::string line;
    // The 25 spaces stand in for the gear, asked and angle cells, keeping the crank end's figures
    // under the head end's.
    if (end == HEAD_END)
        line = table_cell(gear_name(row.notch.gear), 8) + table_cell(row.notch.asked.c_str(), 7) +
               cell(n.angle_deg, 4);
    else
        line = std::string(25, ' ');
    line += table_cell(end == HEAD_END ? "head" : "crank", 7);
    line += cell(n.events[end == HEAD_END ? HEAD_CUT_OFF : CRANK_CUT_OFF], 2, 9);
    double p = setup.unit->pascals;
    // The cut-off pressure is absolute and loses the atmosphere to become gauge; the mean
    // effective pressure is a net pressure and is only scaled. With an atmosphere of 101325 Pa and
    // a unit of 100000 Pa, 901325 Pa at cut-off is shown as 8.00.
    line += cell(w.mean_effective_pressure / p, 2) +
            cell((w.cut_off_pressure - setup.atmosphere) / p, 2) + cell(w.work / u.work_si, 0) +
            cell(w.steam_volume / u.volume_si, 4) + cell(w.steam_mass / u.mass_si, 4);
    // Imbalance, power and tractive effort are one set for both ends, so they are printed once.
    if (end == HEAD_END) {
        const EngineWork& e = row.cards.engine;
        line += cell(e.imbalance_pct, 2) + cell(e.power / u.power_si, 1) +
                cell(e.tractive_effort / u.force_si, 0);
    }
    std::printf("%s\n", line.c_str());
}

// [SECTION] CSV and JSON

const char* const CSV_HEADER =
    "gear,asked_cut_off,lifting_arm_angle_deg,crank_direction,end,cut_off,"
    "mean_effective_pressure,cut_off_pressure,work,steam_volume,steam_mass,imbalance_pct,power,"
    "tractive_effort,pressure_units,work_units,volume_units,mass_units,power_units,force_units";

// Unlike the text table, each line is complete by itself: the engine's figures are repeated for
// both ends, so adding up the power column would count each notch twice.
void print_csv_line(const IndicatorRow& row, int end, const IndicatorSetup& setup) {
    const ShownUnits& u = shown_units(setup.unit);
    const NotchFigures& n = row.notch.notch;
    const EndWork& w = row.cards.ends[end];
    const EngineWork& e = row.cards.engine;
    double p = setup.unit->pascals;
    // Starting from a std::string makes the + signs join text. The asked cut-off goes in as it was
    // typed, and its field is empty for a notch given by angle.
    std::string line = std::string(gear_name(row.notch.gear)) + "," + row.notch.asked + "," +
                       csv_number(n.angle_deg) + "," + std::to_string(n.crank_direction) + "," +
                       (end == HEAD_END ? "head_end" : "crank_end");
    // The nine figures must stay in the order of CSV_HEADER, from cut_off to tractive_effort; the
    // six unit names close the line.
    for (double figure :
         {n.events[end == HEAD_END ? HEAD_CUT_OFF : CRANK_CUT_OFF], w.mean_effective_pressure / p,
          (w.cut_off_pressure - setup.atmosphere) / p, w.work / u.work_si,
          w.steam_volume / u.volume_si, w.steam_mass / u.mass_si, e.imbalance_pct,
          e.power / u.power_si, e.tractive_effort / u.force_si})
        line += "," + csv_number(figure);
    std::printf("%s,%s,%s,%s,%s,%s,%s\n", line.c_str(), setup.unit->name, u.work, u.volume, u.mass,
                u.power, u.force);
}

// Uses the same conversions as the table and the CSV, and adds the traced card point by point.
nlohmann::ordered_json end_json(const IndicatorRow& row, int end, const IndicatorSetup& setup) {
    const ShownUnits& u = shown_units(setup.unit);
    const EndWork& w = row.cards.ends[end];
    const CardTrace& card = row.cards.cards[end];
    double p = setup.unit->pascals;
    nlohmann::ordered_json out;
    out["cut_off"] =
        json_number(row.notch.notch.events[end == HEAD_END ? HEAD_CUT_OFF : CRANK_CUT_OFF]);
    out["mean_effective_pressure"] = json_number(w.mean_effective_pressure / p);
    out["cut_off_pressure"] = json_number((w.cut_off_pressure - setup.atmosphere) / p);
    out["work"] = json_number(w.work / u.work_si);
    out["steam_volume"] = json_number(w.steam_volume / u.volume_si);
    out["steam_mass"] = json_number(w.steam_mass / u.mass_si);
    // the card: piston in % of stroke from the end's dead centre, clearance left out; gauge
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    // The trace counts the clearance as part of the piston's way, so it is taken off: with a
    // clearance of 0.08, a fraction of 0.58 becomes 50 % of stroke.
    double clearance = setup.cylinder.clearance[end];
    // One index walks both vectors, so each pressure needs its stroke fraction; an empty trace
    // gives an empty array.
    for (size_t k = 0; k < card.pressure.size(); ++k)
        points.push_back({json_number((card.stroke_fraction[k] - clearance) * 100),
                          json_number((card.pressure[k] - setup.atmosphere) / p)});
    out["card"] = points;
    return out;
}

void print_json(const EngineRecord& engine, const std::vector<IndicatorRow>& rows,
                const std::vector<UnreachedCutOff>& unreached, const IndicatorSetup& setup,
                double rpm, const FigureUnits& units) {
    const ShownUnits& u = shown_units(setup.unit);
    // The ordered kind of JSON keeps the keys in the order they are set here.
    nlohmann::ordered_json out;
    out["engine"] = engine.name;
    out["units"] = units.short_name;
    out["wire_drawing"] = setup.wire_drawing ? "port" : "none";
    // A missing speed is written as null, so a reader can't take it for an engine standing still.
    out["rpm"] = rpm > 0 ? nlohmann::ordered_json(rpm) : nlohmann::ordered_json(nullptr);
    out["figure_units"] = {{"pressure", setup.unit->name},
                           {"work", u.work},
                           {"volume", u.volume},
                           {"mass", u.mass},
                           {"power", u.power},
                           {"force", u.force}};
    out["notches"] = nlohmann::ordered_json::array();
    for (const IndicatorRow& row : rows) {
        const NotchFigures& n = row.notch.notch;
        nlohmann::ordered_json r;
        r["gear"] = gear_name(row.notch.gear);
        // Null marks a notch that was given by its angle and not by a cut-off.
        r["asked_cut_off"] = row.notch.asked.empty() ? nlohmann::ordered_json(nullptr)
                                                     : nlohmann::ordered_json(row.notch.asked);
        r["lifting_arm_angle_deg"] = n.angle_deg;
        r["crank_direction"] = n.crank_direction;
        r["mean_cut_off"] = json_number(mean_cut_off(n));
        r["imbalance_pct"] = json_number(row.cards.engine.imbalance_pct);
        r["power"] = json_number(row.cards.engine.power / u.power_si);
        r["tractive_effort"] = json_number(row.cards.engine.tractive_effort / u.force_si);
        r["head_end"] = end_json(row, HEAD_END, setup);
        r["crank_end"] = end_json(row, CRANK_END, setup);
        out["notches"].push_back(r);
    }
    out["unreached"] = nlohmann::ordered_json::array();
    for (const UnreachedCutOff& x : unreached)
        out["unreached"].push_back(
            {{"gear", gear_name(x.gear)}, {"asked_cut_off", x.asked}, {"reason", x.reason}});
    // With the replace handler, bytes in a name that are not valid UTF-8 become replacement
    // characters; the default handler would throw.
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}
} // namespace

// Stops at the first bad option, with the earlier ones already laid over, so on false the caller
// should drop both sections.
bool read_steam_options(const SteamOptions& o, SheetCylinder& cylinder, SheetSteam& steam) {
    // Read apart from the cylinder section, whose count is whole, so that it can be checked before
    // the cast.
    std::optional<double> count;
    if (!over(o.chest_pressure, "chest-pressure", steam.chest_pressure) ||
        !over(o.back_pressure, "back-pressure", steam.back_pressure) ||
        !over(o.expansion_index, "expansion-index", steam.expansion_index) ||
        !over(o.compression_index, "compression-index", steam.compression_index) ||
        !over(o.atmosphere, "atmosphere", steam.atmosphere) ||
        !over(o.wheel_diameter, "wheel-diameter", steam.wheel_diameter) ||
        !over(o.port_length, "port-length", steam.port_length) ||
        !over(o.bore, "bore", cylinder.bore) ||
        !over(o.piston_rod_diameter, "piston-rod-diameter", cylinder.piston_rod_diameter) ||
        !over(o.clearance_head_pct, "clearance-head", cylinder.clearance_head_pct) ||
        !over(o.clearance_crank_pct, "clearance-crank", cylinder.clearance_crank_pct) ||
        !over(o.count, "cylinders", count))
        return false;
    if (count) {
        // 2.5 differs from its floor of 2 and is refused; so is a NaN, which is unequal even to
        // itself. What passes is cast without loss.
        if (*count != std::floor(*count) || *count < 1 || *count > 16) {
            std::fprintf(stderr, "valvegear: --cylinders must be a whole number from 1 to 16\n");
            return false;
        }
        cylinder.count = static_cast<int>(*count);
    }
    // Only the unit's name is replaced; no pressure is converted here.
    if (!o.pressure_units.empty()) steam.pressure_units = o.pressure_units;
    return true;
}

bool read_indicator_options(const SteamOptions& options, const EngineSheet& sheet,
                            const std::string& length_units, IndicatorSetup& setup, double& rpm) {
    if (options.wire_drawing != "port" && options.wire_drawing != "none") {
        std::fprintf(stderr, "valvegear: --wire-drawing must be port or none, not '%s'\n",
                     options.wire_drawing.c_str());
        return false;
    }
    // Copies, so the typed figures leave the sheet untouched; a missing section starts empty and
    // can be filled from the options alone.
    SheetCylinder cylinder = sheet.cylinder.value_or(SheetCylinder{});
    SheetSteam steam = sheet.steam.value_or(SheetSteam{});
    if (!read_steam_options(options, cylinder, steam)) return false;
    // Must follow read_steam_options: --speed needs the final wheel diameter and pressure unit.
    if (!read_speed(options, steam, length_units, rpm)) return false;
    // the swept volume is the true stroke's: longer than twice the crank with an offset
    double stroke = true_stroke(sheet.engine.dimensions, cylinder_line_of(sheet));
    // An empty text means success; otherwise it is the message printed below.
    std::string error = read_indicator_setup(cylinder, steam, length_units, stroke, rpm,
                                             options.wire_drawing == "port", setup);
    if (error.empty()) return true;
    std::fprintf(stderr, "valvegear: %s\n", error.c_str());
    return false;
}

int run_indicator_command(const IndicatorOptions& options) {
    std::vector<AskedCutOff> cutoffs;
    std::vector<double> angles;
    NotchingLimits limits;
    FigureUnits units;
    EngineSheet sheet;
    // Clashing options are refused before the data file is opened.
    if (!range_fits_angles(options.notches.range, options.notches.angles, "--angles") ||
        !range_fits_angles(options.notches.range, options.angle, "--angle"))
        return 1;
    if (!load_engine(sheet, options.notches.data_path, options.notches.name)) return 1;
    // From here the notch options and the length unit are read from this result, so that what
    // comes from the sheet counts too.
    const EventsOptions typed = with_sheet(options.notches, sheet);
    if (!read_notch_options(typed, cutoffs, angles, limits, units)) return 1;
    // A single angle replaces any list of angles and leads to the branch without a cut-off search.
    if (!options.angle.empty()) {
        double angle;
        if (!parse_angle("--angle", options.angle, angle)) return 1;
        angles = {angle};
    }
    IndicatorSetup setup;
    double rpm;
    if (!read_indicator_options(options.steam, sheet, typed.figures.units, setup, rpm)) return 1;
    const EngineRecord engine = sheet.engine;
    const CylinderLine line = cylinder_line_of(sheet);

    std::vector<EventsRow> notches;
    std::vector<UnreachedCutOff> unreached;
    // Without angles the asked cut-offs are searched for, and those not found are listed in
    // unreached; with angles that list stays empty.
    if (angles.empty()) {
        find_asked_notches(engine, line, cutoffs, limits, notches, unreached);
    } else {
        for (double angle : angles) {
            // The angle is taken as given, and the gear follows from the crank's direction at it.
            NotchFigures notch = calculate_notch(engine, line, angle, limits.checks);
            notches.push_back({notch.crank_direction > 0 ? FORWARD_GEAR : BACK_GEAR, "", notch});
        }
    }
    // each notch's cards on a thread of their own: the throttled ones cost most of the run
    std::vector<IndicatorRow> rows(notches.size());
    run_parallel(static_cast<int>(notches.size()), available_cores(), [&](int i) {
        size_t k = static_cast<size_t>(i);
        rows[k] = {notches[k], indicate_notch(engine, line, notches[k].notch.angle_deg,
                                              notches[k].notch.events, setup)};
    });
    int untraced = 0;
    for (const IndicatorRow& row : rows)
        untraced += !row.cards.traced;

    const IndicatorOptions& o = options;
    if (o.notches.json) {
        print_json(engine, rows, unreached, setup, rpm, units);
    } else {
        if (o.notches.csv)
            std::printf("%s\n", CSV_HEADER);
        else
            print_heading(engine, setup, rpm);
        for (const IndicatorRow& row : rows)
            for (int end : {HEAD_END, CRANK_END}) {
                if (o.notches.csv)
                    print_csv_line(row, end, setup);
                else
                    print_end_line(row, end, setup);
            }
    }
    // Pushes the table out before the warnings, so the two stay in order when stdout and stderr go
    // to the same place.
    std::fflush(stdout);

    std::vector<NotchFigures> figures;
    int failed = 0;
    for (const IndicatorRow& row : rows) {
        figures.push_back(row.notch.notch);
        failed += row.notch.notch.failed;
    }
    warn_notch_table(unreached, failed, rows.size(), figures);
    if (untraced > 0)
        std::fprintf(stderr,
                     "warning: at %d of %zu notches a card could not be traced: a port never "
                     "opens or the steam's flow did not settle\n",
                     untraced, rows.size());
    // The table has been printed by now, so 3 marks results that are incomplete or doubtful, while
    // each return of 1 above comes before any of it.
    return unreached.empty() && failed == 0 && untraced == 0 && !any_row_meaningless(figures) ? 0
                                                                                              : 3;
}
