// commands/wear_command.h's command: the worn gear's figures by notch, as text, CSV or JSON.
// Needs the worn gear of core/worn_gear.cpp and the notches as events chooses them.
#include "commands/wear_command.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "commands/command_support.h"
#include "commands/text_table.h"
#include "core/parallel.h"
#include "core/worn_gear.h"
#include "records/sheet_file.h"

namespace {
// One notch of the table: as events found it, and worn.
struct WornRow {
    // FORWARD_GEAR or BACK_GEAR. For notches asked as angles, run_wear_command sets it from the
    // crank direction the calculation used.
    int gear;
    // The cut-off asked for, as text: a number or "full". It is empty when the notches were given
    // as lifting-arm angles.
    std::string asked;
    WornNotch worn;
};

const char* gear_name(int gear) {
    return gear == FORWARD_GEAR ? "forward" : "back";
}

// The three states of the gear a figure is shown for.
struct Edge {
    const char* name;
    // A pointer to member, so that one loop over EDGES can pick the same state out of any notch
    // with w.*e.figures.
    const NotchFigures WornNotch::*figures;
};
constexpr Edge EDGES[] = {
    {"new", &WornNotch::nominal}, {"upper", &WornNotch::upper}, {"lower", &WornNotch::lower}};

// The valve travel left when every clearance is taken up at both ends of it.
double worn_travel(const WornNotch& w) {
    // Sums the cost of every joint, with no regard to order or size. A travel of 4.5 as new with
    // costs of 0.06 and 0.04 leaves 4.4, and a NaN cost makes the result NaN.
    double cost = 0;
    for (double c : w.envelope.travel_cost)
        cost += c;
    return w.nominal.gear.valve_travel - cost;
}

double largest_half_width(const WornEnvelope& e) {
    double w = 0;
    for (int i = 0; i < POSITION_COUNT; ++i)
        w = std::isnan(e.half_width[i]) || !(w >= e.half_width[i]) ? e.half_width[i] : w;
    return w;
}

// [SECTION] Text

constexpr int NOTCH_WIDTHS[] = {8, 7, 9, 7};
// Width of one lead or opening cell. The heading and the rows both build on it, so a change here
// moves them together; the cost table uses one column more.
constexpr int LEAD_WIDTH = 8;
constexpr int EVENT_WIDTH = 7;

// The event of each group, head end first: its slot in ValveEvent order at that end.
struct EventGroup {
    const char* title;
    // Added to the end's first slot to index NotchFigures::events, so one table serves both ends.
    // The text table has no admission column; the CSV output carries that figure.
    int offset; // from the end's HEAD_/CRANK_COMPRESSION
};
constexpr EventGroup EVENT_GROUPS[] = {{"cut-off", 2}, {"exhaust", 3}, {"compression", 0}};

// Names the notch on its head-end line only. The crank-end line gets 8 + 7 + 9 = 24 blanks
// instead, so its figures stay under the same columns. The "end" cell is not included;
// print_end_line adds it.
std::string notch_cells(const WornRow& row, bool head_end) {
    const int* w = NOTCH_WIDTHS;
    if (!head_end) return std::string(static_cast<size_t>(w[0] + w[1] + w[2]), ' ');
    return table_cell(gear_name(row.gear), w[0]) + table_cell(row.asked.c_str(), w[1]) +
           table_cell(row.worn.nominal.angle_deg, w[2], 4);
}

void print_heading(const EngineRecord& engine, bool by_cut_off, const FigureUnits& units,
                   const GearCondition& condition) {
    const std::optional<ValveSetting>& setting = condition.valve;
    std::printf("  ENGINE: %s\n", printable_name(engine.name).c_str());
    std::printf("  %s; lifting arm in degrees from mid gear\n",
                by_cut_off ? "Notches found for the mean cut-off of the two ends"
                           : "Notches at the lifting-arm angles asked");
    // Printed only when a valve setting is in effect, so that the heading names just the
    // conditions that depart from the drawn gear.
    if (setting)
        std::printf("  Valve set at %g deg forward and kept at every notch, spindle error %g\n",
                    setting->set_at_deg, setting->spindle_error);
    // The sign goes into the word and the size into the number: an axle_rise of -0.25 reads "0.25
    // below". Zero is the drawn place and prints nothing.
    if (condition.axle_rise != 0)
        std::printf("  Crank axle %g %s its drawn place against the frame\n",
                    std::fabs(condition.axle_rise), condition.axle_rise > 0 ? "above" : "below");
    std::printf("  Pins worn to a radial clearance of: %s (%s)\n",
                pin_clearances_text(condition.pins).c_str(), units.long_name.c_str());
    std::printf("  The valve's worst-case envelope: at every crank angle each clearance taken up "
                "in the worse direction, to first order\n");
    std::printf("  Figures of the gear as new and at the envelope's upper and lower edges; events "
                "in %% of stroke, lengths in %s\n",
                units.long_name.c_str());
    // The group titles start after all four notch columns, 8 + 7 + 9 + 7 = 31 characters in.
    int left = 0;
    for (int w : NOTCH_WIDTHS)
        left += w;
    std::string titles = std::string(static_cast<size_t>(left), ' ') +
                         group_title("lead", 3 * LEAD_WIDTH, 1) +
                         group_title("max opening", 3 * LEAD_WIDTH, 1);
    for (const EventGroup& g : EVENT_GROUPS)
        titles += group_title(g.title, 3 * EVENT_WIDTH, 1);
    std::printf("%s\n", titles.c_str());
    std::string names;
    const char* const notch[] = {"gear", "asked", "arm deg", "end"};
    for (int k = 0; k < 4; ++k)
        names += table_cell(notch[k], NOTCH_WIDTHS[k]);
    // Two groups, lead and opening, then three events, each split into new, upper and lower. The
    // counts and their order must match the titles above and the cells print_end_line writes, for
    // nothing else ties a figure to its column.
    for (int group = 0; group < 2; ++group)
        for (const Edge& e : EDGES)
            names += table_cell(e.name, LEAD_WIDTH);
    for (int group = 0; group < 3; ++group)
        for (const Edge& e : EDGES)
            names += table_cell(e.name, EVENT_WIDTH);
    std::printf("%s\n", names.c_str());
}

void print_end_line(const WornRow& row, bool head_end) {
    std::string line =
        notch_cells(row, head_end) + table_cell(head_end ? "head" : "crank", NOTCH_WIDTHS[3]);
    // The edges are walked once for the leads and again for the openings, because the columns are
    // grouped by figure first and by edge within it.
    for (const Edge& e : EDGES) {
        const ValveSummary& s = (row.worn.*e.figures).summary;
        line += table_cell(head_end ? s.lead_head_end : s.lead_crank_end, LEAD_WIDTH, 4);
    }
    for (const Edge& e : EDGES) {
        const ValveSummary& s = (row.worn.*e.figures).summary;
        line +=
            table_cell(head_end ? s.max_opening_head_end : s.max_opening_crank_end, LEAD_WIDTH, 4);
    }
    // Both ends keep their events in the same order, so only the starting slot changes: the
    // cut-off is at first + 2 for either end.
    const int first = head_end ? HEAD_COMPRESSION : CRANK_COMPRESSION;
    for (const EventGroup& g : EVENT_GROUPS)
        for (const Edge& e : EDGES)
            line += table_cell((row.worn.*e.figures).events[first + g.offset], EVENT_WIDTH, 2);
    std::printf("%s\n", line.c_str());
}

// The joints by the travel they can cost, largest first; those that cost none left out.
std::string joints_text(const WornEnvelope& e, int shown) {
    std::string text;
    for (int n = 0; n < PIN_JOINT_COUNT && n < shown; ++n) {
        // The order array holds joint indices, largest cost first, so k serves both the cost and
        // the label in PIN_JOINTS.
        int k = e.order[n];
        // Since the costs fall along the order, the first that is not above zero ends the list.
        // Written as a negated test, it stops at a NaN too.
        if (!(e.travel_cost[k] > 0)) break;
        char part[96];
        // The separator goes before every joint but the first, so costs of 0.031, 0.012 and 0 give
        // two entries, "0.0310" and "0.0120" after their labels, with one comma between. The size
        // passed to snprintf cuts an overlong label instead of overrunning the buffer.
        std::snprintf(part, sizeof part, "%s%s %.4f", text.empty() ? "" : ", ", PIN_JOINTS[k].label,
                      e.travel_cost[k]);
        text += part;
    }
    return text.empty() ? "none" : text;
}

// Limits the text table only; the CSV output has a column for each joint and the JSON output lists
// them all.
constexpr int SHOWN_JOINTS = 3;

void print_costs(const std::vector<WornRow>& rows) {
    std::printf("\n  Valve travel as new and worn (every clearance taken up at both ends of the "
                "travel), the envelope's largest half width, and the joints that cost most\n");
    std::string names;
    const char* const notch[] = {"gear", "asked", "arm deg"};
    for (int k = 0; k < 3; ++k)
        names += table_cell(notch[k], NOTCH_WIDTHS[k]);
    for (const char* c : {"travel", "worn", "half w."})
        names += table_cell(c, LEAD_WIDTH + 1);
    std::printf("%s  joints, largest cost first\n", names.c_str());
    for (const WornRow& row : rows) {
        const WornNotch& w = row.worn;
        // There is one line to a notch here, not one to each end, so the notch is always named.
        std::string line = notch_cells(row, true) +
                           table_cell(w.nominal.gear.valve_travel, LEAD_WIDTH + 1, 4) +
                           table_cell(worn_travel(w), LEAD_WIDTH + 1, 4) +
                           table_cell(largest_half_width(w.envelope), LEAD_WIDTH + 1, 4);
        std::printf("%s  %s\n", line.c_str(), joints_text(w.envelope, SHOWN_JOINTS).c_str());
    }
}

// The crank's turn from position 0 at position i, degrees.
double crank_deg(int i) {
    // The step is two degrees, so position 45 is 90 degrees and position POSITION_COUNT, 180, is
    // 360. The JSON output states the same step as a number of its own, crank_step_deg, which must
    // change with this.
    return 2.0 * i;
}

void print_envelope_text(const std::vector<WornRow>& rows) {
    for (const WornRow& row : rows) {
        const WornEnvelope& e = row.worn.envelope;
        std::printf("\n  %s gear, lifting arm at %.4f deg: the valve in the engine's units\n",
                    gear_name(row.gear), row.worn.nominal.angle_deg);
        std::printf("%8s%10s%10s%10s%10s\n", "crank", "new", "upper", "lower", "half w.");
        // Runs to POSITION_COUNT inclusive, so the table closes at 360 degrees. The envelope's
        // arrays therefore need one entry more than there are crank positions.
        for (int i = 0; i <= POSITION_COUNT; ++i) {
            std::printf("%8.0f%s%s%s%s\n", crank_deg(i), table_cell(e.valve[i], 10, 5).c_str(),
                        table_cell(e.upper[i], 10, 5).c_str(),
                        table_cell(e.lower[i], 10, 5).c_str(),
                        table_cell(e.half_width[i], 10, 5).c_str());
        }
    }
}

// [SECTION] CSV

void print_csv(const std::vector<WornRow>& rows, const FigureUnits& units) {
    // The names from admission to max_opening must stand in the order in which cylinder_end_json
    // yields its items, because print_csv writes the values by position and drops their keys.
    std::string header = "gear,asked_cut_off,lifting_arm_angle_deg,crank_direction,failed,edge,"
                         "end,admission,cut_off,exhaust,compression,lead,max_opening,"
                         "valve_travel,worn_valve_travel,largest_half_width";
    for (const PinJointRule& j : PIN_JOINTS)
        header += std::string(",travel_cost_") + j.name;
    std::printf("%s,units\n", header.c_str());
    for (const WornRow& row : rows) {
        const WornNotch& w = row.worn;
        std::string notch = std::string(gear_name(row.gear)) + "," + row.asked + "," +
                            csv_number(w.nominal.angle_deg) + "," +
                            std::to_string(w.nominal.crank_direction) + ",";
        // These belong to the notch and not to an edge or an end, so they are built once and
        // repeated on all six of its lines, three edges by two ends.
        std::string costs = csv_number(w.nominal.gear.valve_travel) + "," +
                            csv_number(worn_travel(w)) + "," +
                            csv_number(largest_half_width(w.envelope));
        // Follows the joint index, not the order by cost, so that each value falls under the
        // travel_cost_ column the header made from PIN_JOINTS.
        for (double c : w.envelope.travel_cost)
            costs += "," + csv_number(c);
        for (const Edge& e : EDGES) {
            const NotchFigures& n = w.*e.figures;
            for (bool head_end : {true, false}) {
                nlohmann::ordered_json end = cylinder_end_json(n.events, n.summary, head_end);
                std::string figures;
                // A figure that is null becomes an empty field; asking a null for a double would
                // throw. Each figure brings its own trailing comma, which is why the format below
                // has none between the figures and the costs.
                for (const auto& item : end.items())
                    figures += (item.value().is_null() ? std::string()
                                                       : csv_number(item.value().get<double>())) +
                               ",";
                std::printf("%s%d,%s,%s,%s%s,%s\n", notch.c_str(), n.failed ? 1 : 0, e.name,
                            head_end ? "head_end" : "crank_end", figures.c_str(), costs.c_str(),
                            units.short_name.c_str());
            }
        }
    }
}

// Takes the place of the events table in CSV, as the two have different columns. Each notch gives
// 181 lines, 0 to 360 degrees inclusive.
void print_envelope_csv(const std::vector<WornRow>& rows, const FigureUnits& units) {
    std::printf("gear,asked_cut_off,lifting_arm_angle_deg,crank_deg,valve,upper,lower,half_width,"
                "units\n");
    for (const WornRow& row : rows) {
        const WornEnvelope& e = row.worn.envelope;
        for (int i = 0; i <= POSITION_COUNT; ++i)
            std::printf("%s,%s,%s,%s,%s,%s,%s,%s,%s\n", gear_name(row.gear), row.asked.c_str(),
                        csv_number(row.worn.nominal.angle_deg).c_str(),
                        csv_number(crank_deg(i)).c_str(), csv_number(e.valve[i]).c_str(),
                        csv_number(e.upper[i]).c_str(), csv_number(e.lower[i]).c_str(),
                        csv_number(e.half_width[i]).c_str(), units.short_name.c_str());
    }
}

// [SECTION] JSON

nlohmann::ordered_json edge_json(const NotchFigures& n) {
    nlohmann::ordered_json out;
    out["valve_travel"] = json_number(n.gear.valve_travel);
    out["head_end"] = end_figures_json(n, true);
    out["crank_end"] = end_figures_json(n, false);
    return out;
}

nlohmann::ordered_json row_json(const WornRow& row, const PinClearances& c) {
    const WornNotch& w = row.worn;
    nlohmann::ordered_json out;
    out["gear"] = gear_name(row.gear);
    // Three forms: null when the notch was asked as an angle, the string "full", or a number, so
    // that "25" is written as 25. std::stod throws on text that is no number, so asked must have
    // been checked before it gets here.
    out["asked_cut_off"] = row.asked.empty()     ? nlohmann::ordered_json(nullptr)
                           : row.asked == "full" ? nlohmann::ordered_json("full")
                                                 : nlohmann::ordered_json(std::stod(row.asked));
    out["lifting_arm_angle_deg"] = w.nominal.angle_deg;
    out["crank_direction"] = w.nominal.crank_direction;
    // A notch counts as failed when either the gear as new or its envelope could not be placed,
    // the same test run_wear_command uses for the exit status.
    out["failed"] = w.nominal.failed || !w.envelope.placed;
    out["valve_travel"] = json_number(w.nominal.gear.valve_travel);
    out["worn_valve_travel"] = json_number(worn_travel(w));
    out["largest_half_width"] = json_number(largest_half_width(w.envelope));
    out["joints"] = nlohmann::ordered_json::array();
    // Goes by the envelope's order, so the list runs from the largest cost down. Unlike
    // joints_text it keeps the joints that cost nothing.
    for (int k : w.envelope.order)
        out["joints"].push_back({{"name", PIN_JOINTS[k].name},
                                 {"clearance", c.radial[k]},
                                 {"travel_cost", json_number(w.envelope.travel_cost[k])}});
    // The names in EDGES become keys here, so renaming an edge for the text table would also
    // change the JSON output.
    for (const Edge& e : EDGES)
        out[e.name] = edge_json(w.*e.figures);
    // the valve at every crank position, two degrees apart from position 0
    nlohmann::ordered_json envelope;
    // Takes a callable rather than an array, so one loop writes any of the envelope's columns.
    // Each list has 181 values, the last at 360 degrees.
    const auto table = [&](const char* key, auto value) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (int i = 0; i <= POSITION_COUNT; ++i)
            list.push_back(nlohmann::ordered_json(json_number(value(i))));
        envelope[key] = list;
    };
    const WornEnvelope& e = w.envelope;
    table("valve", [&](int i) { return e.valve[i]; });
    table("upper", [&](int i) { return e.upper[i]; });
    table("lower", [&](int i) { return e.lower[i]; });
    table("half_width", [&](int i) { return e.half_width[i]; });
    out["envelope"] = envelope;
    // The checks are those of the gear as new; the two edges' checks are not written.
    out["checks"] = checks_json(w.nominal.checks);
    return out;
}

void print_json(const EngineRecord& engine, const std::vector<WornRow>& rows,
                const FigureUnits& units, const GearCondition& condition) {
    const PinClearances& c = condition.pins;
    const std::optional<ValveSetting>& setting = condition.valve;
    nlohmann::ordered_json out;
    out["engine"] = engine.name;
    out["units"] = units.short_name;
    out["method"] = "first order: each clearance taken up in the worse direction at every crank "
                    "angle";
    out["crank_step_deg"] = 2;
    nlohmann::ordered_json pins;
    for (int k = 0; k < PIN_JOINT_COUNT; ++k)
        pins[PIN_JOINTS[k].name] = c.radial[k];
    out["pin_clearances"] = pins;
    // valve_set and axle_rise appear only when they are in effect, so a reader of the output must
    // allow for either key being absent.
    if (setting)
        out["valve_set"] = {{"set_at_deg", json_number(setting->set_at_deg)},
                            {"spindle_error", json_number(setting->spindle_error)}};
    if (condition.axle_rise != 0) out["axle_rise"] = json_number(condition.axle_rise);
    out["notches"] = nlohmann::ordered_json::array();
    for (const WornRow& row : rows)
        out["notches"].push_back(row_json(row, c));
    // With the replace handler, an engine name holding invalid UTF-8 is written with replacement
    // characters; the default handler would throw and lose the whole output.
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// JSON wins when both forms are asked for. The envelope option does nothing there, as row_json
// always includes the envelope; in CSV it replaces the events table, and in text it adds to it.
void print_rows(const EngineRecord& engine, const WearOptions& options,
                const std::vector<WornRow>& rows, bool by_cut_off, const FigureUnits& units,
                const GearCondition& condition) {
    const EventsOptions& o = options.notches;
    if (o.json) {
        print_json(engine, rows, units, condition);
    } else if (o.csv) {
        if (options.envelope)
            print_envelope_csv(rows, units);
        else
            print_csv(rows, units);
    } else {
        print_heading(engine, by_cut_off, units, condition);
        for (const WornRow& row : rows)
            for (bool head_end : {true, false})
                print_end_line(row, head_end);
        print_costs(rows);
        if (options.envelope) print_envelope_text(rows);
    }
}
} // namespace

int run_wear_command(const WearOptions& typed) {
    if (!range_fits_angles(typed.notches.range, typed.notches.angles, "--angles")) return 1;
    EngineSheet sheet;
    if (!load_engine(sheet, typed.notches.data_path, typed.notches.name)) return 1;
    const EventsOptions options = with_sheet(typed.notches, sheet);
    std::vector<AskedCutOff> cutoffs;
    std::vector<double> angles;
    NotchingLimits limits;
    FigureUnits units;
    if (!read_notch_options(options, cutoffs, angles, limits, units)) return 1;
    const CylinderLine line = cylinder_line_of(sheet);
    GearCondition condition;
    if (!read_gear_condition_options(typed.notches.condition, sheet, line, condition)) return 1;
    if (!read_pin_clearance_options(typed.pins, sheet, condition.pins)) return 1;
    // Goes to stderr so that CSV or JSON on stdout stays readable by a program. The run continues,
    // with clearances of nothing.
    if (!any_clearance(condition.pins))
        std::fprintf(stderr, "note: no pin has clearance (neither --pin-clearance nor the "
                             "sheet's pins section gives one): the gear is as new\n");
    const EngineRecord engine = sheet.engine;

    // Must be settled before the angles are filled in from the found notches below, after which an
    // empty list no longer tells the two ways of asking apart.
    const bool by_cut_off = angles.empty();
    std::vector<WornRow> rows;
    std::vector<UnreachedCutOff> unreached;
    std::vector<int> gears;
    std::vector<std::string> asked;
    if (by_cut_off) {
        std::vector<EventsRow> found;
        find_asked_notches(engine, line, cutoffs, limits, found, unreached);
        angles.clear();
        // The angles, gears and asked texts are filled in step, so that index k means the same
        // notch in all three.
        for (const EventsRow& row : found) {
            angles.push_back(row.notch.angle_deg);
            gears.push_back(row.gear);
            asked.push_back(row.asked);
        }
    } else {
        // The gear taken from the sign is provisional and is replaced after the calculation. The
        // empty asked text marks a notch given by angle.
        for (double a : angles) {
            gears.push_back(a < 0 ? BACK_GEAR : FORWARD_GEAR);
            asked.emplace_back();
        }
    }
    std::vector<WornNotch> worn =
        calculate_worn_notches(engine, line, angles, condition, limits.checks, available_cores());
    for (size_t k = 0; k < worn.size(); ++k) {
        // A notch found for a cut-off keeps the gear it was found for; one given by angle takes
        // the gear from the direction in which its crank was turned.
        if (!by_cut_off) gears[k] = worn[k].nominal.crank_direction > 0 ? FORWARD_GEAR : BACK_GEAR;
        rows.push_back({gears[k], asked[k], std::move(worn[k])});
    }
    print_rows(engine, typed, rows, by_cut_off, units, condition);
    // Sends the table out before the warnings that follow, so that they do not land ahead of it
    // when both streams go to one place.
    std::fflush(stdout);

    std::vector<NotchFigures> notches;
    int failed = 0;
    for (const WornRow& row : rows) {
        notches.push_back(row.worn.nominal);
        // The whole condition is a bool, so each row adds 0 or 1, even when both the gear and its
        // envelope failed.
        failed += row.worn.nominal.failed || !row.worn.envelope.placed;
    }
    warn_notch_table(unreached, failed, rows.size(), notches);
    // The figures are printed in any case; status 3 tells a script that some are missing or
    // meaningless.
    return unreached.empty() && failed == 0 && !any_row_meaningless(notches) ? 0 : 3;
}
