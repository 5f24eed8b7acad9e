// commands/events_command.cpp: the designer's table of valve events by notch and cylinder end.
// Needs the root search of core/cut_off_search.cpp and the sweep's planning of settings.
#include "commands/events_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "commands/command_support.h"
#include "commands/sweep_command.h"
#include "commands/text_table.h"
#include "core/axle_range.h"
#include "records/sheet_file.h"

namespace {
// [SECTION] Options

std::vector<std::string> split(const std::string& text, char delimiter) {
    // Empty pieces are kept: an empty text gives one empty part, and "10,20," gives a third, empty
    // one. The option readers rely on this, since they count the parts or try to read each of
    // them, so a stray delimiter is refused instead of being passed over.
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(delimiter, start);
        // When no delimiter is left, end is npos and goes to substr as the length, which takes the
        // rest of the text.
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The limit holds for one '...', not for the whole list. It is a double so that the count can be
// compared before it is cast to int; a huge count would not fit the cast.
constexpr double MAX_STEPPED_CUTOFFS = 1000; // cut-offs one '...' may make, its ends counted

// The shortest text that reads back as the value: 99.9999999 is never shown as 100.
std::string number_text(double value) {
    return csv_number(value);
}

// Both ends are excluded, and a NaN fails the comparisons too. The word "full" has to be picked
// out by the caller beforehand, as it is refused here like any other text that is not a number.
bool parse_percent(const std::string& item, double& percent) {
    if (parse_decimal(item, percent) && percent > 0 && percent < 100) return true;
    std::fprintf(stderr,
                 "valvegear: --cutoffs: '%s' is not a cut-off in %% of stroke (above 0 and below "
                 "100) nor full\n",
                 item.c_str());
    return false;
}

// The cut-offs between from and to (neither included) in steps of step; false when the
// steps do not land on to or make more than MAX_STEPPED_CUTOFFS.
bool continue_steps(double before, double from, double to, std::vector<AskedCutOff>& cutoffs) {
    // For "10, 20, ..., 50" the step is 10 and count is (50 - 20) / 10 = 3, so 30 and 40 are added
    // here. The list then has whole + 2 = 5 entries, counting 10, 20 and the 50 that the caller
    // adds. A falling list such as 50, 40, ..., 10 works alike, with a negative step and a
    // positive count.
    double step = from - before;
    // Two equal cut-offs give no step to divide by; the -1 sends them to the "does not reach"
    // message, as does a target lying in the other direction.
    double count = step == 0 ? -1 : (to - from) / step;
    double whole = std::round(count);
    std::string steps = number_text(before);
    steps.append(", ").append(number_text(from)).append(", ... ");
    // The size is tested before the landing, because an infinite count would turn count - whole
    // into NaN and be reported as a target that is not reached. As an example, 1, 1.01, ..., 99
    // has a count of 9799 and would make 9801 cut-offs, so it is refused.
    if (whole >= 1 && (std::isinf(count) || whole + 2 > MAX_STEPPED_CUTOFFS)) {
        char made[32] = "more than 1e308";
        if (!std::isinf(count)) std::snprintf(made, sizeof made, "%.15g", whole + 2);
        std::fprintf(stderr,
                     "valvegear: --cutoffs: %s%s makes %s cut-offs; one '...' may make at most "
                     "%.0f\n",
                     steps.c_str(), number_text(to).c_str(), made, MAX_STEPPED_CUTOFFS);
        return false;
    }
    // The conditions are written negated so that a NaN is refused as well. The tolerance grows
    // with the count and forgives the rounding of decimal steps, while 10, 20, ..., 55 gives a
    // count of 3.5 against a whole of 4 and is refused.
    if (!(whole >= 1) || !(std::fabs(count - whole) <= 1e-9 * whole)) {
        std::fprintf(stderr, "valvegear: --cutoffs: %sdoes not reach %s\n", steps.c_str(),
                     number_text(to).c_str());
        return false;
    }
    // Each value is worked out from the start, not from the one before, so rounding errors do not
    // add up. The values are not checked against 0 and 100 here: 90, 95, ..., 105 adds 100, and
    // the list is then refused when the caller reads the 105.
    for (int k = 1; k < static_cast<int>(whole); ++k) {
        double value = std::round((from + k * step) * 1e9) / 1e9; // as typed, not 34.99999...
        cutoffs.push_back({false, value, number_text(value)});
    }
    return true;
}

} // namespace

// The part count is tested first, so that parts[1] exists when it is read. The signs matter:
// -25:30 is taken, but 25:30 is refused because back gear must lie at or below mid gear. On
// failure the limits may already hold a new angle, so the caller must give up on false.
bool parse_range(const std::string& text, NotchingLimits& limits) {
    std::vector<std::string> parts = split(text, ':');
    if (parts.size() != 2 || read_angle(parts[0], limits.back_deg) != AngleText::ANGLE ||
        read_angle(parts[1], limits.forward_deg) != AngleText::ANGLE || limits.back_deg > 0 ||
        limits.forward_deg < 0) {
        std::fprintf(stderr,
                     "valvegear: --range must be BACK:FORWARD, degrees from mid gear with -90 <= "
                     "BACK <= 0 <= FORWARD <= 90, not '%s'\n",
                     text.c_str());
        return false;
    }
    // Set after both ends have passed, this is what lets read_notch_options count full gear as
    // known.
    limits.range_given = true;
    return true;
}

namespace {

// The three texts are read twice: here just to name a bad part in terms of this option, with the
// value thrown away, and then by parse_sweep_range, which plans the settings. The caller's angles
// are replaced only when both readings succeed.
bool parse_angles(const std::string& text, std::vector<double>& angles) {
    std::vector<std::string> parts = split(text, ':');
    if (parts.size() != 3) {
        std::fprintf(stderr, "valvegear: --angles must be FROM:TO:STEP, not '%s'\n", text.c_str());
        return false;
    }
    // each part named as --angles has it: the sweep's own messages name --from, --to and --step
    const char* const roles[] = {"FROM", "TO", "STEP"};
    for (size_t k = 0; k < 3; ++k) {
        double value = 0;
        if (!parse_decimal(parts[k], value) || !std::isfinite(value)) {
            std::fprintf(stderr,
                         "valvegear: --angles FROM:TO:STEP: %s '%s' is not a number of degrees\n",
                         roles[k], parts[k].c_str());
            return false;
        }
    }
    SweepRange range;
    if (!parse_sweep_range(parts[0], parts[1], parts[2], range)) return false;
    angles = range.settings;
    return true;
}

// [SECTION] Text table

// The axle's range where it is shown, and each notch's figures over it in the rows' order.
struct AxleShown {
    AxleRange range;
    // Filled only when range.given is set, with figures[k] belonging to rows[k]. Code that reads
    // it must test range.given first, as the vector is otherwise empty.
    std::vector<AxleRangeFigures> figures;
};

// Width of every column after the five notch columns. The group titles are sized as a number of
// columns times this width, so the counts given to columns_title must follow any column added or
// removed.
constexpr int COLUMN_WIDTH = 9;
const char* const NOTCH_COLUMNS[] = {"gear", "asked", "arm deg", "cut-off", "end"};
// These add up to 42 characters, the blank left of the group titles and on the crank end's lines.
// The loops over the notch columns count to five by hand, so the names and both width tables must
// keep five entries in the same order.
constexpr int NOTCH_WIDTHS[] = {8, 7, 11, 9, 7};
// The names in these tables are tied to the figures by position alone: print_end_line must append
// its cells in this same order, or figures appear under the wrong heading.
const char* const VALVE_COLUMNS[] = {"lead",     "adm deg",  "travel",
                                     "max open", "port op.", "over-tr."};
const char* const EVENT_COLUMNS[] = {"cut-off", "cut deg", "exhaust",
                                     "exh deg", "compr.",  "comp deg"};
const char* const PISTON_COLUMNS[] = {"adm.", "cut-off", "exhaust", "compr."};

std::string cell(double value, int decimals, int width = COLUMN_WIDTH) {
    return table_cell(value, width, decimals);
}

std::string blank(int width = COLUMN_WIDTH) {
    return std::string(static_cast<size_t>(width), ' ');
}

std::string word(const std::string& text, int width = COLUMN_WIDTH) {
    return table_cell(text.c_str(), width);
}

// A group title centred in dashes over count columns.
std::string columns_title(const std::string& title, int count) {
    return group_title(title, count * COLUMN_WIDTH, 1);
}

// Every value other than FORWARD_GEAR reads as back. The word goes into the CSV and JSON as well
// as the tables, so changing it changes what programs reading those files see.
const char* gear_name(int gear) {
    return gear == FORWARD_GEAR ? "forward" : "back";
}

void print_heading(const EngineRecord& engine, bool by_cut_off, const FigureUnits& units,
                   const GearCondition& condition) {
    std::printf("  ENGINE: %s\n", printable_name(engine.name).c_str());
    std::printf("  %s; lifting arm in degrees from mid gear; events in %% of stroke; lengths in "
                "%s\n",
                by_cut_off ? "Notches found for the mean cut-off of the two ends"
                           : "Notches at the lifting-arm angles asked",
                units.long_name.c_str());
    print_gear_condition_lines(condition);
    std::printf("  Crank angles in degrees from the end's dead centre: admission and compression "
                "before it (negative: after), cut-off and exhaust after it; piston positions as "
                "in results.txt\n");
    // The titles start above "lead", after the 42 characters of the notch columns. The last
    // column, "failed", stands under no group title.
    int left = 0;
    for (int w : NOTCH_WIDTHS)
        left += w;
    std::printf("%s%s%s%s%s%s\n", std::string(static_cast<size_t>(left), ' ').c_str(),
                columns_title("valve", 6).c_str(), columns_title("events", 6).c_str(),
                columns_title("piston at", 4).c_str(), columns_title("die", 2).c_str(),
                columns_title("link", 2).c_str());
    for (int k = 0; k < 5; ++k)
        std::printf("%s", word(NOTCH_COLUMNS[k], NOTCH_WIDTHS[k]).c_str());
    for (const char* c : VALVE_COLUMNS)
        std::printf("%s", word(c).c_str());
    for (const char* c : EVENT_COLUMNS)
        std::printf("%s", word(c).c_str());
    for (const char* c : PISTON_COLUMNS)
        std::printf("%s", word(c).c_str());
    for (const char* c : {"slip", "offset", "min", "max", "failed"})
        std::printf("%s", word(c).c_str());
    std::printf("\n");
}

// One cylinder end's line; the notch's own figures only on the head end's.
void print_end_line(const EventsRow& row, bool head_end) {
    // The summary and the events array hold both ends side by side, while n.gear has one
    // EndFigures for each end, so the end has to be chosen separately for each source.
    const NotchFigures& n = row.notch;
    const EndFigures& e = head_end ? n.gear.head_end : n.gear.crank_end;
    // An end's events lie next to each other from its compression on: first is the compression,
    // first + 2 the cut-off and first + 3 the exhaust. The same offsets serve both ends, so the
    // order of the event constants must not change without these.
    int first = head_end ? HEAD_COMPRESSION : CRANK_COMPRESSION;
    std::string line;
    if (head_end)
        line = word(gear_name(row.gear), NOTCH_WIDTHS[0]) + word(row.asked, NOTCH_WIDTHS[1]) +
               cell(n.angle_deg, 4, NOTCH_WIDTHS[2]) + cell(mean_cut_off(n), 2, NOTCH_WIDTHS[3]);
    else
        line = blank(NOTCH_WIDTHS[0] + NOTCH_WIDTHS[1] + NOTCH_WIDTHS[2] + NOTCH_WIDTHS[3]);
    line += word(head_end ? "head" : "crank", NOTCH_WIDTHS[4]);
    double lead = head_end ? n.summary.lead_head_end : n.summary.lead_crank_end;
    double opening = head_end ? n.summary.max_opening_head_end : n.summary.max_opening_crank_end;
    // The valve travel belongs to the notch and not to one end, so the crank end gets a blank cell
    // there; without it the figures after it would move one column to the left.
    line += cell(lead, 4) + cell(e.admission_deg, 2) +
            (head_end ? cell(n.gear.valve_travel, 4) : blank()) + cell(opening, 4) +
            cell(e.port_opening, 4) + cell(e.over_travel, 4);
    line += cell(n.events[first + 2], 2) + cell(e.cut_off_deg, 2) + cell(n.events[first + 3], 2) +
            cell(e.exhaust_deg, 2) + cell(n.events[first], 2) + cell(e.compression_deg, 2);
    line += cell(e.admission_piston, 4) + cell(e.cut_off_piston, 4) + cell(e.exhaust_piston, 4) +
            cell(e.compression_piston, 4);
    // These are the last columns, so the crank end's line may simply stop before them and needs no
    // blanks.
    if (head_end)
        line += cell(n.gear.die_slip, 4) + cell(n.gear.die_mean_offset, 4) +
                cell(n.link_angle_min_deg, 2) + cell(n.link_angle_max_deg, 2) +
                word(n.failed ? "yes" : "no");
    std::printf("%s\n", line.c_str());
}

// The brief table: the designer's main figures in at most 120 columns.
constexpr int BRIEF_NOTCH_WIDTHS[] = {7, 7, 9, 9, 7};

void print_brief_heading(const EngineRecord& engine, bool by_cut_off, const FigureUnits& units,
                         const GearCondition& condition) {
    std::printf("  ENGINE: %s\n", printable_name(engine.name).c_str());
    std::printf("  %s; lifting arm in degrees from mid gear\n",
                by_cut_off ? "Notches found for the mean cut-off of the two ends"
                           : "Notches at the lifting-arm angles asked");
    print_gear_condition_lines(condition);
    std::printf("  Events in %% of stroke, lengths in %s; --all-columns adds crank angles, port "
                "opening, piston positions\n",
                units.long_name.c_str());
    // The notch columns take 7 + 7 + 9 + 9 + 7 = 39 characters and the nine figures 9 each, which
    // makes exactly 120. Another column, or a wider one, breaks the promised width.
    int left = 0;
    for (int w : BRIEF_NOTCH_WIDTHS)
        left += w;
    std::printf("%s%s%s%s\n", std::string(static_cast<size_t>(left), ' ').c_str(),
                columns_title("valve", 4).c_str(), columns_title("events", 3).c_str(),
                columns_title("link", 2).c_str());
    for (int k = 0; k < 5; ++k)
        std::printf("%s", word(NOTCH_COLUMNS[k], BRIEF_NOTCH_WIDTHS[k]).c_str());
    // These names must stay in the order in which print_brief_line appends its cells. "die slip"
    // and "swing" are the two columns under the "link" title.
    for (const char* c :
         {"lead", "travel", "max open", "over-tr.", "cut-off", "exhaust", "compr.", "die slip"})
        std::printf("%s", word(c).c_str());
    std::printf("%s\n", word("swing").c_str());
}

// One cylinder end's line of the brief table; the notch's own figures only on the head end's.
void print_brief_line(const EventsRow& row, bool head_end) {
    const NotchFigures& n = row.notch;
    const EndFigures& e = head_end ? n.gear.head_end : n.gear.crank_end;
    const int* w = BRIEF_NOTCH_WIDTHS;
    int first = head_end ? HEAD_COMPRESSION : CRANK_COMPRESSION;
    std::string line = head_end ? word(gear_name(row.gear), w[0]) + word(row.asked, w[1]) +
                                      cell(n.angle_deg, 4, w[2]) + cell(mean_cut_off(n), 2, w[3])
                                : blank(w[0] + w[1] + w[2] + w[3]);
    line += word(head_end ? "head" : "crank", w[4]);
    line += cell(head_end ? n.summary.lead_head_end : n.summary.lead_crank_end, 4) +
            (head_end ? cell(n.gear.valve_travel, 4) : blank()) +
            cell(head_end ? n.summary.max_opening_head_end : n.summary.max_opening_crank_end, 4) +
            cell(e.over_travel, 4);
    line += cell(n.events[first + 2], 2) + cell(n.events[first + 3], 2) + cell(n.events[first], 2);
    if (head_end) {
        // The swing is the larger of the two extremes without its sign: a link moving between
        // -18.5 and 21 degrees shows 21.00. The table with all columns gives both extremes
        // instead.
        double swing = std::max(std::fabs(n.link_angle_min_deg), std::fabs(n.link_angle_max_deg));
        line += cell(n.gear.die_slip, 4) + cell(swing, 2);
    }
    std::printf("%s\n", line.c_str());
}

// [SECTION] CSV and JSON

const char* const CSV_HEADER =
    "gear,asked_cut_off,lifting_arm_angle_deg,crank_direction,mean_cut_off,die_deflection,"
    "valve_travel,die_slip,die_mean_offset,link_angle_min_deg,link_angle_max_deg,failed,end,"
    "admission,cut_off,exhaust,compression,lead,max_opening,port_opening,over_travel,"
    "admission_deg,cut_off_deg,exhaust_deg,compression_deg,admission_piston,cut_off_piston,"
    "exhaust_piston,compression_piston,units";

// The valve as set, in the columns a CSV line ends with when it is set.
// axle: the axle's rise has a column (a rise or a range is shown).
std::string setting_columns(const GearCondition& condition, bool axle) {
    // Each value brings its own leading comma, so the result can be put straight after the units
    // and is empty when there is nothing to add. The conditions and their order must match
    // setting_names, or the header and the lines no longer agree.
    std::string columns;
    if (condition.valve)
        columns += "," + csv_number(condition.valve->set_at_deg) + "," +
                   csv_number(condition.valve->spindle_error);
    if (axle) columns += "," + csv_number(condition.axle_rise);
    return columns;
}

// The names of those columns, for the header.
std::string setting_names(const GearCondition& condition, bool axle) {
    // Follows the same two tests as setting_columns, so both must be given the same condition and
    // axle flag for one table.
    std::string names = condition.valve ? ",valve_set_at_deg,spindle_error" : "";
    return axle ? names + ",axle_rise" : names;
}

void print_csv_line(const EventsRow& row, bool head_end, const FigureUnits& units,
                    const std::string& columns) {
    // A CSV line stands alone: unlike the text tables, it repeats the notch's own figures for the
    // crank end. The asked cut-off is an empty field when the notch came from a lifting-arm angle.
    const NotchFigures& n = row.notch;
    std::string line = std::string(gear_name(row.gear)) + "," + row.asked + "," +
                       csv_number(n.angle_deg) + "," + std::to_string(n.crank_direction);
    // The order is that of CSV_HEADER from mean_cut_off to link_angle_max_deg; nothing checks it
    // when one of the two is changed.
    for (double figure : {mean_cut_off(n), n.die_deflection, n.gear.valve_travel, n.gear.die_slip,
                          n.gear.die_mean_offset, n.link_angle_min_deg, n.link_angle_max_deg})
        line += "," + csv_number(figure);
    line += n.failed ? ",1," : ",0,";
    line += head_end ? "head_end" : "crank_end";
    // the end's figures in the order of its JSON object
    nlohmann::ordered_json end = end_figures_json(n, head_end);
    // An ordered JSON object keeps the order in which its keys were put in, which is what ties
    // these fields to the header from admission on. A null becomes an empty field, so the later
    // columns keep their places. Any other value is read as a double, and a text or nested object
    // among the end figures would throw.
    for (const auto& item : end.items())
        line +=
            "," + (item.value().is_null() ? std::string() : csv_number(item.value().get<double>()));
    std::printf("%s,%s%s\n", line.c_str(), units.short_name.c_str(), columns.c_str());
}

// The text takes three forms: empty for a notch asked by its angle, which gives null; "full", kept
// as a word; and a number, given as a JSON number. Anything else makes std::stod throw, so new
// words need a branch of their own.
nlohmann::ordered_json asked_json(const std::string& asked) {
    if (asked.empty()) return nullptr;
    if (asked == "full") return asked;
    return std::stod(asked);
}

// The notch's own figures appear once, with the two ends as objects inside it, where the CSV has
// two lines. The ordered type keeps the keys in the order they are set here.
nlohmann::ordered_json row_json(const EventsRow& row) {
    const NotchFigures& n = row.notch;
    nlohmann::ordered_json out;
    out["gear"] = gear_name(row.gear);
    out["asked_cut_off"] = asked_json(row.asked);
    out["lifting_arm_angle_deg"] = n.angle_deg;
    out["crank_direction"] = n.crank_direction;
    out["mean_cut_off"] = json_number(mean_cut_off(n));
    out["die_deflection"] = json_number(n.die_deflection);
    out["valve_travel"] = json_number(n.gear.valve_travel);
    out["die_slip"] = json_number(n.gear.die_slip);
    out["die_mean_offset"] = json_number(n.gear.die_mean_offset);
    out["link_angle_min_deg"] = json_number(n.link_angle_min_deg);
    out["link_angle_max_deg"] = json_number(n.link_angle_max_deg);
    out["failed"] = n.failed;
    out["head_end"] = end_figures_json(n, true);
    out["crank_end"] = end_figures_json(n, false);
    out["checks"] = checks_json(n.checks);
    return out;
}

// Every followed figure of both ends, by the keys of the end figures.
nlohmann::ordered_json changes_json(const double* change) {
    // The changes come as one flat array, the head end's figures first and then the crank end's.
    // With six figures an end, the crank end's third is at 1 * 6 + 2 = 8. The pointer carries no
    // length, so the array must hold both ends.
    nlohmann::ordered_json out;
    for (int end = 0; end < 2; ++end) {
        nlohmann::ordered_json figures;
        for (int f = 0; f < END_FIGURE_COUNT; ++f)
            figures[END_FIGURE_KEYS[f]] = json_number(change[end * END_FIGURE_COUNT + f]);
        out[end == 0 ? "head_end" : "crank_end"] = figures;
    }
    return out;
}

nlohmann::ordered_json axle_json(const AxleRangeFigures& figures) {
    nlohmann::ordered_json out;
    // The pairs hold pointers, so the notches are not copied for the loop. Each inner list begins
    // with a text and has two elements, which is why the library builds an object from them and
    // not an array.
    for (const auto& [key, notch] :
         {std::pair<const char*, const NotchFigures*>{"at_fall", &figures.fall},
          {"at_rise", &figures.rise}})
        out[key] = {{"head_end", end_figures_json(*notch, true)},
                    {"crank_end", end_figures_json(*notch, false)},
                    {"failed", notch->failed}};
    out["largest_change"] = changes_json(figures.largest_change);
    return out;
}

void print_json(const EngineRecord& engine, const std::vector<EventsRow>& rows,
                const std::vector<UnreachedCutOff>& unreached, bool by_cut_off,
                const FigureUnits& units, const GearCondition& condition, const AxleShown& axle) {
    // The whole output is built as one object before anything is printed, so standard output
    // receives a single JSON document.
    nlohmann::ordered_json out;
    out["engine"] = engine.name;
    out["units"] = units.short_name;
    out["cut_off_of_a_notch"] = "mean of the two ends";
    put_gear_condition_json(out, condition);
    if (axle.range.given)
        out["axle_range"] = {{"fall", axle.range.fall},
                             {"rise", axle.range.rise},
                             {"places_each_way", AXLE_RANGE_STEPS}};
    // Made an array outright, so that a run with no notches gives [] and not null.
    out["notches"] = nlohmann::ordered_json::array();
    // Counted by index because the axle's figures are held in a separate vector beside the rows.
    for (size_t k = 0; k < rows.size(); ++k) {
        nlohmann::ordered_json one = row_json(rows[k]);
        if (axle.range.given) one["axle"] = axle_json(axle.figures[k]);
        out["notches"].push_back(one);
    }
    // The key is present whenever cut-offs were asked, as an empty array if all were reached, and
    // absent when angles were asked.
    if (by_cut_off) {
        out["unreached"] = nlohmann::ordered_json::array();
        for (const UnreachedCutOff& u : unreached)
            out["unreached"].push_back({{"gear", gear_name(u.gear)},
                                        {"asked_cut_off", asked_json(u.asked)},
                                        {"reason", u.reason}});
    }
    // a stored name need not be UTF-8: its stray bytes become U+FFFD rather than an abort
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// [SECTION] The command

} // namespace

bool read_notch_options(const EventsOptions& options, std::vector<AskedCutOff>& cutoffs,
                        std::vector<double>& angles, NotchingLimits& limits, FigureUnits& units) {
    // Has to come first, since it is given limits.checks, which the test for full gear looks at
    // further down.
    if (!read_figure_options(options.figures, units, limits.checks)) return false;
    if (!options.range.empty() && !parse_range(options.range, limits)) return false;
    // Full gear needs an end to the arm's travel: either a range was given or the length of the
    // link's slot is known.
    bool full_known = limits.range_given || limits.checks.link_slot_half_length > 0;
    // Returning here leaves cutoffs empty and angles filled, and that is how run_events_command
    // tells the two kinds of request apart.
    if (!options.angles.empty()) return parse_angles(options.angles, angles);
    std::string text = options.cutoffs;
    // The default list asks for full gear only where it is known, so a plain run does not fail for
    // lack of a range. A "full" that was typed is kept and refused below if it cannot be placed.
    if (text.empty()) text = std::string(EVENTS_DEFAULT_CUTOFFS) + (full_known ? ",full" : "");
    if (!parse_cutoffs(text, cutoffs)) return false;
    for (const AskedCutOff& c : cutoffs)
        if (c.full && !full_gear_known(limits)) return false;
    return true;
}

// Must be given the options as typed. After with_sheet the range may come from the engine sheet,
// and every request by angle for an engine with a reverser would then be refused.
bool range_fits_angles(const std::string& range, const std::string& angles, const char* flag) {
    if (range.empty() || angles.empty()) return true;
    std::fprintf(stderr,
                 "valvegear: --range bounds the search for cut-offs and full gear, and the "
                 "angles of %s are taken as asked: give --range or %s\n",
                 flag, flag);
    return false;
}

EventsOptions with_sheet(const EventsOptions& typed, const EngineSheet& sheet) {
    EventsOptions o = typed;
    o.figures = sheet_figure_options(typed.figures, sheet);
    // A typed range goes before the sheet's. The sheet's is turned into text so that parse_range
    // reads and checks both in the same way, and 17 significant digits bring back exactly the same
    // double. Two such numbers with the colon and the ending zero take at most 50 of the 64
    // characters.
    if (sheet.reverser && o.range.empty()) {
        char range[64];
        std::snprintf(range, sizeof range, "%.17g:%.17g", sheet.reverser->back_deg,
                      sheet.reverser->forward_deg);
        o.range = range;
    }
    return o;
}

namespace {

// A note when --range differs from the sheet's reverser.
void note_range(const EventsOptions& typed, const EngineSheet& sheet,
                const NotchingLimits& limits) {
    // Needs the limits already read from the typed range. They are compared as numbers, so
    // -30.0:30 against a sheet's -30 and 30 raises no note.
    if (typed.range.empty() || !sheet.reverser) return;
    if (limits.back_deg == sheet.reverser->back_deg &&
        limits.forward_deg == sheet.reverser->forward_deg)
        return;
    std::fprintf(stderr,
                 "note: the lifting arm's range %s from --range; the engine sheet says %s:%s\n",
                 typed.range.c_str(), number_text(sheet.reverser->back_deg).c_str(),
                 number_text(sheet.reverser->forward_deg).c_str());
}

// The rows of one end of a notch over the axle's range: fall, drawn, rise, largest change.
const char* const AXLE_COLUMNS[] = {"adm.", "cut-off", "exhaust", "compr.", "lead", "max open"};

// The fall is held as a rise below zero, so its sign is turned for the words "below". The columns
// end with AXLE_COLUMNS, whose names must match in number and order the END_FIGURE_COUNT figures
// that print_axle_lines writes.
void print_axle_heading(const AxleRange& range) {
    std::printf(
        "\n  The crank axle on its springs, from %s below to %s above its drawn place against "
        "the frame; the largest change of each figure from the drawn place's, sought at "
        "%d places each way\n",
        number_text(-range.fall).c_str(), number_text(range.rise).c_str(), AXLE_RANGE_STEPS);
    for (int k = 0; k < 5; ++k)
        std::printf("%s", word(NOTCH_COLUMNS[k], NOTCH_WIDTHS[k]).c_str());
    std::printf("%s", word("axle").c_str());
    for (const char* c : AXLE_COLUMNS)
        std::printf("%s", word(c).c_str());
    std::printf("\n");
}

void print_axle_lines(const EventsRow& row, const AxleRangeFigures& figures,
                      const AxleRange& range) {
    const NotchFigures& n = row.notch;
    for (int end = 0; end < 2; ++end) {
        // Four lines for each end, so eight for a notch. The null pointer marks the line of
        // changes, whose values come from largest_change and not from a notch.
        const struct {
            std::string label;
            const NotchFigures* notch; // none: the largest changes
        } lines[] = {{number_text(range.fall), &figures.fall},
                     {"drawn", &n},
                     {"+" + number_text(range.rise), &figures.rise},
                     {"change", nullptr}};
        // Starts anew for each end: the end's name stands on the first of its four lines, and the
        // notch's own columns on the head end's first line alone.
        bool first = true;
        for (const auto& line : lines) {
            std::string text;
            if (first && end == 0)
                text = word(gear_name(row.gear), NOTCH_WIDTHS[0]) +
                       word(row.asked, NOTCH_WIDTHS[1]) + cell(n.angle_deg, 4, NOTCH_WIDTHS[2]) +
                       cell(mean_cut_off(n), 2, NOTCH_WIDTHS[3]);
            else
                text = blank(NOTCH_WIDTHS[0] + NOTCH_WIDTHS[1] + NOTCH_WIDTHS[2] + NOTCH_WIDTHS[3]);
            text +=
                first ? word(end == 0 ? "head" : "crank", NOTCH_WIDTHS[4]) : blank(NOTCH_WIDTHS[4]);
            text += word(line.label);
            for (int f = 0; f < END_FIGURE_COUNT; ++f) {
                // The same numbering as in changes_json, head end first, serves followed_figure,
                // largest_change and the choice of decimals: two for figures in percent, four for
                // the others.
                int figure = end * END_FIGURE_COUNT + f;
                double value = line.notch ? followed_figure(*line.notch, figure)
                                          : figures.largest_change[figure];
                text += cell(value, followed_figure_in_percent(figure) ? 2 : 4);
            }
            std::printf("%s\n", text.c_str());
            first = false;
        }
    }
}

void print_rows(const EngineRecord& engine, const EventsOptions& options,
                const std::vector<EventsRow>& rows, const std::vector<UnreachedCutOff>& unreached,
                bool by_cut_off, const FigureUnits& units, const GearCondition& condition,
                const AxleShown& axle) {
    // JSON carries the axle's figures inside each notch, so it is finished here; the code below is
    // for the CSV and text tables.
    if (options.json) {
        print_json(engine, rows, unreached, by_cut_off, units, condition, axle);
        return;
    }
    // The column is there for a range even when the rise is 0, because the lines at the fall and
    // the rise that follow need it and all lines must have the same fields.
    const bool axle_column = axle.range.given || condition.axle_rise != 0;
    if (options.csv)
        std::printf("%s%s\n", CSV_HEADER, setting_names(condition, axle_column).c_str());
    else if (options.all_columns)
        print_heading(engine, by_cut_off, units, condition);
    else
        print_brief_heading(engine, by_cut_off, units, condition);
    const std::string columns = setting_columns(condition, axle_column);
    for (const EventsRow& row : rows)
        for (bool head_end : {true, false}) {
            if (options.csv)
                print_csv_line(row, head_end, units, columns);
            else if (options.all_columns)
                print_end_line(row, head_end);
            else
                print_brief_line(row, head_end);
        }
    if (!axle.range.given) return;
    if (!options.csv) print_axle_heading(axle.range);
    // the CSV's lines at the fall, then at the rise, each saying its rise
    for (int place = 0; place < 2; ++place) {
        // A copy with its rise replaced lets setting_columns write the place's own rise, while the
        // valve's setting stays as it was. With three notches and a range the CSV has 6 lines for
        // the condition itself, 6 at the fall and 6 at the rise.
        GearCondition at = condition;
        at.axle_rise = place == 0 ? axle.range.fall : axle.range.rise;
        const std::string place_columns = setting_columns(at, true);
        for (size_t k = 0; k < rows.size(); ++k) {
            // The text lines show fall and rise together, so they are all printed in the first
            // pass and the second prints nothing.
            if (!options.csv) {
                if (place == 0) print_axle_lines(rows[k], axle.figures[k], axle.range);
                continue;
            }
            // The copy keeps the gear and the asked cut-off, so a reader can match the line to the
            // notch it belongs to; all the figures come from the moved gear.
            EventsRow moved = rows[k];
            moved.notch = place == 0 ? axle.figures[k].fall : axle.figures[k].rise;
            for (bool head_end : {true, false})
                print_csv_line(moved, head_end, units, place_columns);
        }
    }
}
} // namespace

bool parse_cutoffs(const std::string& text, std::vector<AskedCutOff>& cutoffs) {
    // The list is built from left to right, since '...' looks back at the entries made so far.
    // Repeated cut-offs are kept. After a failure the list may be partly filled and must not be
    // used.
    cutoffs.clear();
    std::vector<std::string> items = split(text, ',');
    for (size_t k = 0; k < items.size(); ++k) {
        const std::string& item = items[k];
        if (item == "full") {
            // The 0 is no cut-off: code that reads percent has to test full first.
            cutoffs.push_back({true, 0, "full"});
        } else if (item == "...") {
            size_t n = cutoffs.size();
            double to;
            // The two entries before may themselves come from an earlier '...':
            // 10,20,...,40,45,...,60 goes on from 40 and 45 with 50, 55 and 60. The test for a
            // last item stands before the read of items[k + 1], which would otherwise run past the
            // end.
            if (n < 2 || cutoffs[n - 1].full || cutoffs[n - 2].full || k + 1 == items.size() ||
                !parse_decimal(items[k + 1], to)) {
                std::fprintf(stderr, "valvegear: --cutoffs: '...' needs two cut-offs before it and "
                                     "one after it\n");
                return false;
            }
            // The next item is looked at but not used up, so the loop's next turn checks its range
            // and adds it. The two cut-offs are passed by value, which matters because adding to
            // the list may move its storage.
            if (!continue_steps(cutoffs[n - 2].percent, cutoffs[n - 1].percent, to, cutoffs))
                return false;
        } else {
            double percent;
            if (!parse_percent(item, percent)) return false;
            cutoffs.push_back({false, percent, number_text(percent)});
        }
    }
    return true;
}

int run_events_command(const EventsOptions& typed) {
    std::vector<AskedCutOff> cutoffs;
    std::vector<double> angles;
    NotchingLimits limits;
    FigureUnits units;
    EngineSheet sheet;
    // Done on the typed options, before the sheet can supply a range. Every return of 1 in this
    // function comes before the first output, so a refused command leaves standard output empty.
    if (!range_fits_angles(typed.range, typed.angles, "--angles")) return 1;
    if (!load_engine(sheet, typed.data_path, typed.name)) return 1;
    const EventsOptions options = with_sheet(typed, sheet);
    if (!read_notch_options(options, cutoffs, angles, limits, units)) return 1;
    note_range(typed, sheet, limits);
    const EngineRecord engine = sheet.engine;
    const CylinderLine line = cylinder_line_of(sheet);
    GearCondition condition;
    AxleShown axle;
    if (!read_gear_condition_options(typed.condition, sheet, line, condition, &axle.range))
        return 1;

    // The choice follows the list that was filled, and it also decides the headings and whether
    // the JSON has "unreached".
    bool by_cut_off = angles.empty();
    std::vector<EventsRow> rows;
    std::vector<UnreachedCutOff> unreached;
    if (by_cut_off) {
        // The search is not given the condition. When the figures are worked out again below, the
        // angle stays and the mean cut-off may come to differ from the asked one shown beside it.
        find_asked_notches(engine, line, cutoffs, limits, rows, unreached);
        // the notches are the drawn gear's; their figures then the gear's as it stands
        if (!is_as_drawn(condition))
            for (EventsRow& row : rows)
                row.notch = calculate_notch_in_condition(engine, line, row.notch.angle_deg,
                                                         condition, limits.checks);
    } else {
        for (double angle : angles) {
            NotchFigures notch =
                calculate_notch_in_condition(engine, line, angle, condition, limits.checks);
            // No gear was asked for here, so it is taken from the sign of the crank direction. The
            // empty text marks that no cut-off was asked.
            rows.push_back({notch.crank_direction > 0 ? FORWARD_GEAR : BACK_GEAR, "", notch});
        }
    }
    // One entry is added for each row in the same order, which the printing and the count of
    // failures below rely on. The row's notch is passed as the place from which the changes are
    // measured.
    if (axle.range.given)
        for (const EventsRow& row : rows)
            axle.figures.push_back(axle_range_figures(engine, line, row.notch.angle_deg, condition,
                                                      row.notch, axle.range.fall, axle.range.rise,
                                                      limits.checks));
    print_rows(engine, options, rows, unreached, by_cut_off, units, condition, axle);
    // Sends the table out before any warning is written, so that the two keep their order when
    // both streams go to the same place.
    std::fflush(stdout);

    std::vector<NotchFigures> notches;
    int failed = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        notches.push_back(rows[k].notch);
        bool ends_failed =
            axle.range.given && (axle.figures[k].fall.failed || axle.figures[k].rise.failed);
        // Adds at most 1 for a notch, even when it fails in its own place and at both ends of the
        // axle's range, so the warning's "of" count stays right.
        failed += rows[k].notch.failed || ends_failed;
    }
    warn_notch_table(unreached, failed, rows.size(), notches);
    // Status 3 means that the table was printed but is incomplete or doubtful: a cut-off was not
    // reached, a notch failed or a row has no meaning.
    return unreached.empty() && failed == 0 && !any_row_meaningless(notches) ? 0 : 3;
}

void warn_notch_table(const std::vector<UnreachedCutOff>& unreached, int failed, size_t count,
                      const std::vector<NotchFigures>& notches) {
    // Each unreached cut-off gets a line with its own reason, while failed notches are summed up
    // in one line, as their positions are left to another command.
    for (const UnreachedCutOff& u : unreached)
        std::fprintf(stderr, "warning: %s\n", u.reason.c_str());
    if (failed > 0)
        std::fprintf(stderr,
                     "warning: the linkage could not be placed at some crank positions at "
                     "%d of %zu notches; calc at their angles names the positions\n",
                     failed, count);
    warn_setting_checks(notches, "notches");
}
