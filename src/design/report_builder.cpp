// design/report_builder.cpp: the design report's sections, each calculated for the engine (and
// the compared one) and written out as tables of figures, with the figures' notches kept.
// Needs the notch search, the layout rules, the sweep, the sensitivity and the tolerance study.
#include "design/report_builder.h"

#include <algorithm>
#include <cstdio>

#include "core/followed_figures.h"
#include "core/plausibility.h"
#include "core/sensitivity.h"
#include "core/tolerance.h"
#include "core/worn_gear.h"
#include "design/layout_rules.h"
#include "design/setting_checks.h"
#include "design/sweep_rows.h"

// Every figure of the report passes through here. NaN and infinity become "-", so a missing
// measurement still fills its cell. The sign is dropped only when nothing but zeros is left after
// rounding: -0.004 to 2 decimals gives "0.00", while -0.006 stays "-0.01".
std::string report_number(double value, int decimals) {
    if (!std::isfinite(value)) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // "-0.00" reads as a change of sign that is not there
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    // With 0 decimals the same rule turns -0.3, printed as "-0", into "0".
    return s;
}

namespace {
// Progress is optional: with no callback in the request the stages go by silently, so callers in
// this unit need not test for one.
void tell(const ReportRequest& r, const char* stage) {
    if (r.progress) r.progress(stage);
}

// [SECTION] Rows of figures, and the same compared

// One cell before it is written: a figure to its decimals, or words.
struct Value {
    // Stays NaN for words. A figure may be NaN too, so decimals, not this field, tells the two
    // apart.
    double number = NAN;
    int decimals = -1; // -1: the words
    // Left empty for a figure. An empty text with decimals -1 is a blank cell.
    std::string words;
};

// Decimals must be 0 or more, since a negative count marks words. A NaN number is still a figure
// and is written as "-".
Value figure(double number, int decimals) {
    return {number, decimals, ""};
}

// The -1 keeps the cell out of the subtraction in add_rows, even where the text looks like a
// number.
Value words(const std::string& text) {
    return {NAN, -1, text};
}

// add_rows compares cells by this text, so two engines count as different only where the reader
// can see it at the printed decimals.
std::string shown(const Value& v) {
    return v.decimals < 0 ? v.words : report_number(v.number, v.decimals);
}

// The engine's row; with a compared row, that row and the difference (compared less the
// engine's) after it, every cell that differs highlighted in all three. A compared table has
// a first column saying whose each row is.
void add_rows(ReportTable& table, const std::vector<Value>& row,
              const std::vector<Value>* compared) {
    // The three rows are filled side by side and must stay equally long, because each cell of B
    // and B-A belongs under the cell of A in the same column.
    ReportRow a, b, d;
    a.kind = ReportRowKind::FIGURES;
    b.kind = ReportRowKind::COMPARED;
    d.kind = ReportRowKind::DIFFERENCE;
    // These cells stand under the extra first column that set_columns adds for a compared table.
    // Both must be told the same thing about comparing, or every cell moves one column.
    if (compared) {
        a.cells.push_back({"A"});
        b.cells.push_back({"B"});
        d.cells.push_back({"B-A"});
    }
    // The engine's row sets the length: cells the compared row has beyond it are not written.
    for (size_t k = 0; k < row.size(); ++k) {
        const Value& v = row[k];
        a.cells.push_back({shown(v)});
        if (!compared) continue;
        // A compared row that is too short is filled up with "-" rather than read past its end.
        const Value& w = k < compared->size() ? (*compared)[k] : words("-");
        // Only two figures can be subtracted. A figure against words, such as a bore against "not
        // given", is handled as two texts and gets an empty difference.
        bool numbers = v.decimals >= 0 && w.decimals >= 0;
        // The difference is taken from the full values and then rounded, so it need not equal the
        // difference of the printed ones. At 2 decimals 1.004 and 1.006 print as 1.00 and 1.01,
        // yet B-A prints 0.00.
        std::string difference = numbers ? report_number(w.number - v.number, v.decimals) : "";
        // The test is on the printed text. 1.006 and 1.014 both print as 1.01 and are not
        // highlighted, although their difference prints as 0.01.
        bool changed = numbers ? shown(v) != shown(w) : shown(v) != shown(w);
        // a label the two rows share is written once
        b.cells.push_back({numbers || changed ? shown(w) : ""});
        d.cells.push_back({difference});
        // The mark is set on the cells just pushed, so it has to follow all three push_backs.
        if (changed)
            a.cells.back().changed = b.cells.back().changed = d.cells.back().changed = true;
    }
    table.rows.push_back(a);
    // Without a compared engine only the figures' row is added, with no cell saying whose it is.
    if (!compared) return;
    table.rows.push_back(b);
    table.rows.push_back(d);
}

// The row holds the title as its one cell, also in a compared table, where the other rows begin
// with the cell saying whose they are.
void add_group(ReportTable& table, const std::string& title) {
    table.rows.push_back({ReportRowKind::GROUP, {{title}}});
}

// The columns of a table, with the column of whose row it is when two engines are compared.
void set_columns(ReportTable& table, const std::vector<std::pair<const char*, double>>& columns,
                 bool compared) {
    // This column comes before the caller's own, matching the "A", "B" and "B-A" cells that
    // add_rows puts first.
    if (compared) {
        table.columns.push_back("");
        table.widths.push_back(3);
    }
    // Names and widths are pushed in pairs, so entry k of one always belongs to entry k of the
    // other.
    for (const auto& [name, width] : columns) {
        table.columns.push_back(name);
        table.widths.push_back(width);
    }
}

// Lengths take the engine's unit, angles are in degrees whatever that unit is, and a switch has
// none, so its unit cell stays blank.
std::string unit_of_dimension(int k, const std::string& units) {
    switch (DIMENSIONS[k].kind) {
    case DimensionKind::LENGTH:
        return units;
    case DimensionKind::ANGLE:
        return "deg";
    case DimensionKind::SWITCH:
        break;
    }
    return "";
}

// Reads the field through the table's member pointer, so one function serves all dimensions. A
// switch is written in words for exactly 1 and -1. Another value is shown as its number, which
// keeps a wrong entry visible instead of naming it as one of the two settings.
Value dimension_value(const DimensionSet& d, int k) {
    double v = d.*DIMENSIONS[k].field;
    // Lengths and angles leave here as figures, so two engines' values can be subtracted. Switches
    // leave as words and get no difference.
    if (DIMENSIONS[k].kind != DimensionKind::SWITCH) return figure(v, 4);
    if (DIMENSIONS[k].field == &DimensionSet::admission_sign)
        return words(v == 1 ? "inside" : v == -1 ? "outside" : report_number(v, 4));
    return words(v == 1 ? "die in slot" : v == -1 ? "suspension link" : report_number(v, 4));
}

// [SECTION] Dimensions and the sheet's sections

ReportTable dimensions_table(const ReportRequest& r) {
    // The same flag goes to set_columns and decides whether add_rows gets a second row, which
    // keeps headings and cells in step.
    const bool compared = r.compared.has_value();
    ReportTable table;
    table.title = "Dimensions";
    set_columns(table, {{"Dimension", 16}, {"Name", 15}, {"Value", 7}, {"Unit", 5}}, compared);
    for (int g = 0; g < DIMENSION_GROUP_COUNT; ++g) {
        add_group(table, DIMENSION_GROUP_TITLES[g]);
        for (int k = 0; k < DIMENSION_COUNT; ++k) {
            // The whole dimension table is gone through once for each group, so a group's rows
            // keep the table's order even if its members are not next to each other there.
            if (DIMENSIONS[k].group != g) continue;
            const std::string unit = unit_of_dimension(k, r.units);
            std::vector<Value> row = {words(DIMENSIONS[k].short_name), words(DIMENSIONS[k].name),
                                      dimension_value(r.engine.sheet.engine.dimensions, k),
                                      words(unit)};
            if (!compared) {
                add_rows(table, row, nullptr);
                continue;
            }
            // Starting from a copy makes name and unit the same in both rows, so add_rows leaves
            // them blank in row B. Only cell 2, the value, is replaced, and that index must follow
            // if the columns are rearranged.
            std::vector<Value> other = row;
            other[2] = dimension_value(r.compared->sheet.engine.dimensions, k);
            add_rows(table, row, &other);
        }
    }
    return table;
}

// One line of a sheet's section: its name, a figure or words, its unit.
struct SheetLine {
    // Also the key by which sheet_table pairs the lines of two engines, so within a section it
    // should be unique: the first line of a name is the one found.
    std::string name;
    Value value;
    std::string unit;
};

// A missing value still gets its line, reading "not given". Two engines that both have the section
// therefore show the same lines here, and one that lacks the value is seen to lack it.
void add_optional(std::vector<SheetLine>& lines, const char* name, const std::optional<double>& v,
                  int decimals, const std::string& unit) {
    lines.push_back({name, v ? figure(*v, decimals) : words("not given"), unit});
}

// The sheet's sections as the report shows them, by section.
std::vector<std::pair<std::string, std::vector<SheetLine>>> sheet_lines(const EngineSheet& s,
                                                                        const std::string& units) {
    // A vector of pairs rather than a map, because the order of pushing is the order in which the
    // report shows the sections.
    std::vector<std::pair<std::string, std::vector<SheetLine>>> sections;
    std::vector<SheetLine> lines;
    // A section the sheet lacks is left out altogether, unlike a missing value inside a section,
    // which is written as "not given".
    if (s.cylinder) {
        const SheetCylinder& c = *s.cylinder;
        // The assignment replaces whatever lines held before. Sections that begin with
        // add_optional or a condition have to clear it first instead.
        lines = {{"Inclination", figure(c.inclination_deg, 4), "deg"},
                 {"Offset from the axle", figure(c.offset, 4), units}};
        add_optional(lines, "Bore", c.bore, 4, units);
        add_optional(lines, "Piston rod", c.piston_rod_diameter, 4, units);
        add_optional(lines, "Clearance, head end", c.clearance_head_pct, 2, "%");
        add_optional(lines, "Clearance, crank end", c.clearance_crank_pct, 2, "%");
        // A sheet that does not give the number of cylinders is shown with 2.
        lines.push_back({"Cylinders", figure(c.count ? *c.count : 2, 0), ""});
        sections.push_back({"Cylinder", lines});
    }
    if (s.reverser) {
        lines = {{"Full gear back", figure(s.reverser->back_deg, 2), "deg"},
                 {"Full gear forward", figure(s.reverser->forward_deg, 2), "deg"}};
        // The prefix keeps a notch's name from meeting a fixed line of the section, such as "Full
        // gear back". Two engines' notches are paired when their names are equal.
        for (const SheetNotch& n : s.reverser->notches)
            lines.push_back({"Notch: " + n.name, figure(n.angle_deg, 2), "deg"});
        sections.push_back({"Reverser", lines});
    }
    // Link and limits share one section, which appears if either is there, holding only the lines
    // of the part that is given.
    if (s.link || s.limits) {
        // Needed because lines still holds the section before, and both additions below are
        // conditional.
        lines.clear();
        if (s.link)
            lines.push_back({"Slot, each side", figure(s.link->slot_half_length, 4), units});
        if (s.limits)
            lines.push_back({"Largest link swing", figure(s.limits->link_swing_deg, 2), "deg"});
        sections.push_back({"Link and limits", lines});
    }
    if (s.valve) {
        lines.clear();
        add_optional(lines, "Set at", s.valve->set_at_deg, 2, "deg");
        add_optional(lines, "Spindle error", s.valve->spindle_error, 4, units);
        add_optional(lines, "Lead wanted", s.valve->lead, 4, units);
        sections.push_back({"Valve setting", lines});
    }
    if (s.steam) {
        const SheetSteam& st = *s.steam;
        // Both pressures are labelled with the sheet's unit, or psi where it names none. The
        // figures are printed as the sheet gives them, without conversion.
        const std::string p = st.pressure_units ? *st.pressure_units : "psi";
        lines.clear();
        add_optional(lines, "Chest pressure", st.chest_pressure, 2, p + " gauge");
        add_optional(lines, "Back pressure", st.back_pressure, 2, p + " gauge");
        add_optional(lines, "Expansion index", st.expansion_index, 3, "");
        add_optional(lines, "Compression index", st.compression_index, 3, "");
        add_optional(lines, "Driving wheels", st.wheel_diameter, 4, units);
        add_optional(lines, "Port length", st.port_length, 4, units);
        sections.push_back({"Steam", lines});
    }
    return sections;
}

// The sheet's sections of both engines, matched by section and line name.
ReportTable sheet_table(const ReportRequest& r) {
    const bool compared = r.compared.has_value();
    ReportTable table;
    table.title = "The engine sheet";
    set_columns(table, {{"Figure", 24}, {"Value", 9}, {"Unit", 9}}, compared);
    // Both lists stay alive to the end of the function, because the pointers that find returns
    // point into them.
    auto ours = sheet_lines(r.engine.sheet, r.units);
    // Without a compared engine this is a copy of the first list, so the merging below needs no
    // special case and adds nothing.
    auto theirs = compared ? sheet_lines(r.compared->sheet, r.units) : ours;
    // every section of either, in the order of the first that has it
    std::vector<std::string> titles;
    // Goes through the first engine's sections, then adds those only the compared one has. With
    // Cylinder and Steam in one and Cylinder and Valve setting in the other, the order is
    // Cylinder, Steam, Valve setting.
    for (const auto* list : {&ours, &theirs})
        for (const auto& [title, lines] : *list)
            if (std::find(titles.begin(), titles.end(), title) == titles.end())
                titles.push_back(title);
    // Returns null for a section the engine does not have. The loops below test for that before
    // reading any lines.
    auto find = [](const auto& list, const std::string& title) -> const std::vector<SheetLine>* {
        for (const auto& [t, lines] : list)
            if (t == title) return &lines;
        return nullptr;
    };
    for (const std::string& title : titles) {
        add_group(table, title);
        const std::vector<SheetLine>* a = find(ours, title);
        const std::vector<SheetLine>* b = find(theirs, title);
        // The same merging one level down: the first engine's lines in their order, then those
        // found only in the other, such as a notch only it has.
        std::vector<std::string> names;
        for (const auto* list : {a, b})
            if (list)
                for (const SheetLine& l : *list)
                    if (std::find(names.begin(), names.end(), l.name) == names.end())
                        names.push_back(l.name);
        for (const std::string& name : names) {
            // Builds three cells whether or not the line is found, so rows A and B always have
            // equal length. The name comes from the merged list and is therefore the same in both.
            auto line = [&](const std::vector<SheetLine>* list) {
                if (list)
                    for (const SheetLine& l : *list)
                        if (l.name == name)
                            return std::vector<Value>{words(name), l.value, words(l.unit)};
                return std::vector<Value>{words(name), words("no section"), words("")};
            };
            // Worked out in either case, but passed on only when comparing. Being a local, it
            // outlives the add_rows call that reads it by pointer.
            std::vector<Value> other = line(b);
            add_rows(table, line(a), compared ? &other : nullptr);
        }
    }
    // With no titles the table has columns but no rows, and the note says why.
    if (titles.empty()) table.note = "The engine has no sheet sections beyond its dimensions.";
    return table;
}

// [SECTION] Events

const char* gear_word(int gear) {
    // Whatever is not FORWARD_GEAR reads as "back", so the value must be one of the two gears.
    return gear == FORWARD_GEAR ? "forward" : "back";
}

// One cylinder end's row as the brief events table has it.
std::vector<Value> events_row(const EventsRow& row, bool head_end) {
    // Gives the 14 cells that events_table has headings for, in the same order. Each notch takes
    // two rows, head end first. What belongs to the whole notch (gear, asked, angle, mean cut-off,
    // travel, die slip, swing) is written on the head row only and left blank on the crank row.
    const NotchFigures& n = row.notch;
    const EndFigures& e = head_end ? n.gear.head_end : n.gear.crank_end;
    // The end's events are read relative to its compression: cut-off two places on, exhaust three.
    // This depends on the events being numbered in the same order for both ends, so a change of
    // that numbering must be followed here.
    const int first = head_end ? HEAD_COMPRESSION : CRANK_COMPRESSION;
    const Value none = words("");
    // The link may swing further one way than the other. From -21 to 18 degrees the swing shown is
    // 21.
    double swing = std::max(std::fabs(n.link_angle_min_deg), std::fabs(n.link_angle_max_deg));
    return {head_end ? words(gear_word(row.gear)) : none,
            head_end ? words(row.asked) : none,
            head_end ? figure(n.angle_deg, 4) : none,
            head_end ? figure(mean_cut_off(n), 2) : none,
            words(head_end ? "head" : "crank"),
            figure(head_end ? n.summary.lead_head_end : n.summary.lead_crank_end, 4),
            head_end ? figure(n.gear.valve_travel, 4) : none,
            figure(head_end ? n.summary.max_opening_head_end : n.summary.max_opening_crank_end, 4),
            figure(e.over_travel, 4),
            figure(n.events[first + 2], 2),
            figure(n.events[first + 3], 2),
            figure(n.events[first], 2),
            head_end ? figure(n.gear.die_slip, 4) : none,
            head_end ? figure(swing, 2) : none};
}

// Pairs by gear and by the cut-off as asked, not by angle, since two engines reach the same
// cut-off at different angles. The first match wins. The pointer is good only while rows is left
// unchanged, and null means the other engine has no such notch.
const EventsRow* matching_row(const std::vector<EventsRow>& rows, const EventsRow& row) {
    for (const EventsRow& r : rows)
        if (r.gear == row.gear && r.asked == row.asked) return &r;
    return nullptr;
}

} // namespace

// Three things spoil the verdict: a gear that could not be placed, a rule that fails, and any
// warning. As warnings_of also lists cut-offs that were not reached, one of those is enough for
// "Fails".
std::string report_verdict(const LayoutCheck& check, const std::vector<std::string>& warnings) {
    std::vector<std::string> failures;
    if (!check.placed)
        failures.push_back("the rules could not be measured (" + check.failure + ")");
    // A rule that was NOT_CHECKED is passed over, which is why the good verdict speaks of the
    // rules that could be checked.
    for (const RuleFinding& f : check.findings)
        if (f.verdict == RuleVerdict::FAILS) failures.push_back(std::string(f.title) + " fails");
    for (const std::string& w : warnings)
        failures.push_back(w);
    if (failures.empty())
        return "All rules hold: every layout rule that could be checked holds, and every notch "
               "passes its checks.";
    std::string text = "Fails: ";
    // The separator goes before each entry but the first, giving for two entries "Fails: first;
    // second."
    for (size_t k = 0; k < failures.size(); ++k)
        text += (k ? "; " : "") + failures[k];
    return text + ".";
}

// The rows follow the first engine's notches. One that only the compared engine found gets no row
// here.
ReportTable events_table(const std::vector<EventsRow>& rows, const std::vector<EventsRow>* compared,
                         const std::string& units) {
    ReportTable table;
    table.title = "Valve events by cut-off";
    set_columns(table,
                {{"gear", 5.2},
                 {"asked", 4},
                 {"arm deg", 5.6},
                 {"cut-off", 5},
                 {"end", 4},
                 {"lead", 5},
                 {"travel", 5},
                 {"max open", 5},
                 {"over-tr.", 5},
                 {"cut-off", 5},
                 {"exhaust", 5},
                 {"compr.", 5},
                 {"die slip", 5},
                 {"swing", 4.4}},
                compared != nullptr);
    for (const EventsRow& row : rows)
        for (bool head_end : {true, false}) {
            std::vector<Value> ours = events_row(row, head_end);
            if (!compared) {
                add_rows(table, ours, nullptr);
                continue;
            }
            // Looked up for each notch rather than by position, because the engines may have
            // failed to reach different cut-offs and their lists then no longer run in step.
            const EventsRow* other = matching_row(*compared, row);
            // A notch the compared engine lacks becomes a row of "-" as long as ours, so each cell
            // is shown as different and no difference is worked out.
            std::vector<Value> theirs =
                other ? events_row(*other, head_end) : std::vector<Value>(ours.size(), words("-"));
            add_rows(table, ours, &theirs);
        }
    table.note = "Lifting arm in degrees from mid gear; cut-off of a notch the mean of the two "
                 "ends; events in % of stroke; lengths in " +
                 units + "; swing: the link's largest angle either way, deg.";
    return table;
}

namespace {

// The notches of the events table, as the events command finds them (the valve as set when
// the sheet sets it).
struct EngineNotches {
    std::vector<EventsRow> rows;
    // The cut-offs no setting was found for, each with its reason. They have no row in the table
    // and come out as warnings.
    std::vector<UnreachedCutOff> unreached;
};

// The search runs on the engine without its condition. Where the valve is set or the pins are
// worn, each notch is then calculated again at the angle found, so the angle stays and the events
// move. The mean cut-off shown may then differ from the one asked.
EngineNotches find_notches(const ReportEngine& e, const std::vector<AskedCutOff>& cutoffs) {
    EngineNotches found;
    find_asked_notches(e.sheet.engine, e.line, cutoffs, e.limits, found.rows, found.unreached);
    if (!is_as_drawn(e.condition))
        for (EventsRow& row : found.rows)
            row.notch = calculate_notch_in_condition(e.sheet.engine, e.line, row.notch.angle_deg,
                                                     e.condition, e.limits.checks);
    // The angles of these rows also decide where the worn gear, the cards table and, without a
    // given range, the sweep are calculated.
    return found;
}

// [SECTION] The diagrams' notches and the sweep

// The lifting-arm angles of the running notches, forward then back; those not found left out.
std::vector<std::pair<double, std::string>> running_angles(const ReportEngine& e) {
    // Each angle goes with its label, such as "25 % forward", so a notch that was not found cannot
    // shift the labels of those after it.
    std::vector<std::pair<double, std::string>> angles;
    for (int gear : {FORWARD_GEAR, BACK_GEAR})
        for (double cut_off : REPORT_RUNNING_CUT_OFFS) {
            // Searches for itself instead of using the events table's rows, because the cut-offs
            // asked for there need not include the running ones.
            NotchSearch s = find_cut_off_setting(e.sheet.engine, e.line, gear, cut_off, e.limits);
            if (!s.found) continue;
            std::string label = report_number(cut_off, 0) + " % " + gear_word(gear);
            angles.push_back({s.notch.angle_deg, label});
        }
    return angles;
}

void add_running_notches(ReportContent& report, const ReportEngine& e, bool compared,
                         const std::string& prefix) {
    // Each run is calculated at the angle found, without the engine's condition, so the valve
    // diagrams show the gear with its valve centred and its pins as new.
    for (const auto& [angle, label] : running_angles(e)) {
        ReportNotchRun n;
        calculate_run_tables(e.sheet.engine, angle, n.run, e.line);
        n.label = prefix + label + " (" + report_number(angle, 2) + " deg)";
        n.compared = compared;
        // Moved rather than copied, as a run carries its tables for the whole revolution. n is not
        // used afterwards.
        report.running_notches.push_back(std::move(n));
    }
}

// The settings of the sweep: the reverser's range, else that of the notches found.
std::vector<double> sweep_settings(const ReportEngine& e, const std::vector<EventsRow>& rows) {
    // Used only when the sheet gives no range and no notch was found.
    double back = -20, forward = 20;
    if (e.limits.range_given) {
        back = e.limits.back_deg;
        forward = e.limits.forward_deg;
    } else if (!rows.empty()) {
        // Starting both from 0 keeps mid gear in the sweep even if all the notches lie on one side
        // of it. Notches at 8 and 15 degrees give 0 to 15, not 8 to 15.
        back = forward = 0;
        for (const EventsRow& r : rows) {
            back = std::min(back, r.notch.angle_deg);
            forward = std::max(forward, r.notch.angle_deg);
        }
    }
    std::vector<double> settings;
    // Begins at the first whole degree inside the range, so a back end of -18.4 starts at -18. The
    // 1e-9 keeps the last setting when repeated adding lands a hair above forward. If the steps do
    // not land on forward, the sweep stops short of it.
    for (double a = std::ceil(back); a <= forward + 1e-9; a += REPORT_SWEEP_STEP_DEG)
        settings.push_back(a);
    return settings;
}

// [SECTION] Rules and checks

std::string rule_figure(const RuleFinding& f, double value, const std::string& units) {
    // Made a string first because comparing two const char* would compare addresses, not the text.
    // Anything but "deg" is taken as a length.
    bool degrees = std::string(f.unit) == "deg";
    return report_number(value, degrees ? 2 : 3) + " " + (degrees ? "deg" : units);
}

// The sense sets the wording. An angle with target 0 and tolerance 1 reads "0.00 ± 1.00 deg". The
// tolerance has a meaning only for NEAR, and there the unit is written once, after it.
std::string rule_target(const RuleFinding& f, const std::string& units) {
    switch (f.sense) {
    case RuleSense::NEAR:
        return report_number(f.target, 2) + " ± " + rule_figure(f, f.tolerance, units);
    case RuleSense::AT_MOST:
        return "at most " + rule_figure(f, f.target, units);
    case RuleSense::AT_LEAST:
        return "at least " + rule_figure(f, f.target, units);
    }
    // Reached only by a value outside the enumeration, since each sense returns above.
    return "";
}

// One column serves all verdicts: empty for a rule that holds, the missing input for one not
// checked, the reason no change was found, or the change itself, as quantity, from, to and effect.
std::string rule_change(const RuleFinding& f) {
    if (f.verdict != RuleVerdict::FAILS) return f.verdict == RuleVerdict::HOLDS ? "" : f.reason;
    if (!f.change.found) return f.change.note;
    return f.change.quantity + " " + report_number(f.change.from, 3) + " to " +
           report_number(f.change.to, 3) + " " + f.effect;
}

// The failing verdict is in capitals so that it stands out in a column of plain words.
const char* verdict_word(RuleVerdict v) {
    return v == RuleVerdict::HOLDS ? "holds" : v == RuleVerdict::FAILS ? "FAILS" : "not checked";
}

// Six cells for the six columns of rules_table. The measured cell is blank for a rule that was not
// checked. If only one of two engines could be checked, that blank makes the pair words, and no
// difference is worked out.
std::vector<Value> rule_row(const RuleFinding& f, const std::string& units) {
    const bool degrees = std::string(f.unit) == "deg";
    return {words(verdict_word(f.verdict)),
            words(f.title),
            f.verdict == RuleVerdict::NOT_CHECKED ? words("") : figure(f.value, degrees ? 2 : 3),
            words(degrees ? "deg" : units),
            words(rule_target(f, units)),
            words(rule_change(f))};
}

// Findings are paired by their position, not by their key, so both checks must list the rules in
// the same order. Where the compared list is shorter, its row is filled with "-".
ReportTable rules_table(const LayoutCheck& ours, const LayoutCheck* theirs,
                        const std::string& units) {
    ReportTable table;
    table.title = "Layout rules";
    set_columns(
        table,
        {{"Verdict", 5}, {"Rule", 18}, {"Measured", 6}, {"", 3}, {"Target", 11}, {"Change", 17}},
        theirs != nullptr);
    for (size_t k = 0; k < ours.findings.size(); ++k) {
        std::vector<Value> row = rule_row(ours.findings[k], units);
        if (!theirs) {
            add_rows(table, row, nullptr);
            continue;
        }
        std::vector<Value> other = k < theirs->findings.size()
                                       ? rule_row(theirs->findings[k], units)
                                       : std::vector<Value>(row.size(), words("-"));
        add_rows(table, row, &other);
    }
    // A gear that could not be placed may leave few findings or none, and the note then gives the
    // reason.
    if (!ours.placed) table.note = "The rules could not be measured: " + ours.failure;
    return table;
}

// The plausibility warnings: the dimensions' own, then each setting check of the notches.
std::vector<std::string> warnings_of(const ReportEngine& e, const EngineNotches& n) {
    // The lines serve twice: report_verdict counts each one as a failure, and warnings_table
    // prints them. A line added here therefore also changes the verdict.
    std::vector<std::string> lines;
    std::vector<CheckFinding> findings;
    check_dimensions(e.sheet.engine.dimensions, findings);
    for (const CheckFinding& f : findings)
        lines.push_back(finding_text(f));
    // The setting checks look at all notches together, so the figures are first gathered out of
    // the rows.
    std::vector<NotchFigures> notches;
    int failed = 0;
    for (const EventsRow& row : n.rows) {
        notches.push_back(row.notch);
        failed += row.notch.failed;
    }
    // Checks that depend on the dimensions alone were already reported by check_dimensions above.
    // Without this test they would be listed a second time.
    for (const SettingCheckLine& line : setting_check_lines(notches, "notches"))
        if (!is_dimension_check(line.worst)) lines.push_back(line.text);
    // A cut-off that was asked for and not reached has no row in the events table, so this is
    // where the reader learns why.
    for (const UnreachedCutOff& u : n.unreached)
        lines.push_back(u.reason);
    if (failed > 0)
        lines.push_back("the linkage could not be placed at some crank positions at " +
                        std::to_string(failed) + " of " + std::to_string(n.rows.size()) +
                        " notches");
    return lines;
}

// Two engines' warnings have no natural pairs, so they are listed one after the other with their
// own Engine column. That is why set_columns is told that nothing is compared and add_rows gets no
// second row.
ReportTable warnings_table(const std::vector<std::string>& ours,
                           const std::vector<std::string>* theirs) {
    ReportTable table;
    table.title = "Plausibility warnings";
    set_columns(table, {{"Engine", 5}, {"Warning", 50}}, false);
    for (const std::string& w : ours)
        add_rows(table, {words(theirs ? "A" : ""), words(w)}, nullptr);
    if (theirs)
        for (const std::string& w : *theirs)
            add_rows(table, {words("B"), words(w)}, nullptr);
    // Appears only if neither engine has a warning, as the rows of both are already in the table.
    if (table.rows.empty()) table.note = "Every check passes at every notch.";
    return table;
}

// [SECTION] Steam, the valve as set, sensitivity and tolerances

ReportTable cards_table(const std::vector<EventsRow>& rows, const ReportEngine& e,
                        const std::vector<EventsRow>* compared, const ReportEngine* other) {
    // The caller must have made sure that e has its steam set up, since it is read here without a
    // test.
    const IndicatorSetup& setup = *e.steam;
    // Pressures are calculated in pascals and divided by this for the table. Both engines go by
    // the first one's unit, so their rows can be subtracted under one heading.
    const double unit = setup.unit->pascals;
    // Takes the engine as a parameter so that each row uses its own dimensions, line and steam.
    // The events come from the row and already follow the valve as set and the worn pins.
    auto row_of = [&](const EventsRow& row, const ReportEngine& engine) {
        NotchIndicator cards = indicate_notch(engine.sheet.engine, engine.line, row.notch.angle_deg,
                                              row.notch.events, *engine.steam);
        // The work is divided by 1000 because the heading gives it in kilojoules.
        return std::vector<Value>{words(gear_word(row.gear)),
                                  words(row.asked),
                                  figure(cards.ends[0].mean_effective_pressure / unit, 2),
                                  figure(cards.ends[1].mean_effective_pressure / unit, 2),
                                  figure(cards.engine.imbalance_pct, 2),
                                  figure(cards.engine.work_per_turn / 1000, 3)};
    };
    ReportTable table;
    table.title = "Mean effective pressure by notch";
    // Kept in named strings because the columns take plain character pointers, which must stay
    // valid during the call of set_columns.
    const std::string mep_head = std::string("MEP head, ") + setup.unit->name;
    const std::string mep_crank = std::string("MEP crank, ") + setup.unit->name;
    set_columns(table,
                {{"gear", 5},
                 {"asked", 4},
                 {mep_head.c_str(), 8},
                 {mep_crank.c_str(), 8},
                 {"imbalance %", 7},
                 {"work kJ/turn", 7}},
                compared != nullptr);
    for (const EventsRow& row : rows) {
        std::vector<Value> ours = row_of(row, e);
        const EventsRow* match = compared ? matching_row(*compared, row) : nullptr;
        if (!compared) {
            add_rows(table, ours, nullptr);
            continue;
        }
        // The compared row needs both the same notch and a steam set-up of the other engine.
        // Lacking either, it is filled with "-".
        std::vector<Value> theirs = match && other && other->steam
                                        ? row_of(*match, *other)
                                        : std::vector<Value>(ours.size(), words("-"));
        add_rows(table, ours, &theirs);
    }
    table.note = "Imbalance: the head end's work less the crank end's, over their mean.";
    return table;
}

void add_cards(ReportContent& report, const ReportEngine& e, bool compared,
               const std::string& prefix) {
    // Lets build_report call this for the compared engine without asking first whether it has
    // steam.
    if (!e.steam) return;
    for (const auto& [angle, label] : running_angles(e)) {
        // the cards of the gear as the events table has it: the valve as set, where it is
        NotchFigures n = calculate_notch_in_condition(e.sheet.engine, e.line, angle, e.condition,
                                                      e.limits.checks);
        // The indicator gets its events from the notch just calculated in the engine's condition,
        // not from the gear as drawn.
        report.cards.push_back({prefix + label,
                                indicate_notch(e.sheet.engine, e.line, angle, n.events, *e.steam),
                                compared});
    }
}

// The leads of one notch, centred anew and as the valve is set; "-" for an engine whose valve
// is not set or that has no such notch.
std::vector<Value> as_set_row(const EventsRow* row, const ReportEngine& e) {
    // Covers the missing notch and the valve that is not set in one test. The six dashes match the
    // six columns and keep the row as long as the other engine's.
    if (!row || !e.condition.valve)
        return {words("-"), words("-"), words("-"), words("-"), words("-"), words("-")};
    // The row's own notch was already calculated with the valve as set, so only the centred one is
    // worked out here. Both are at the same angle, which leaves the setting of the valve, and any
    // wear of the pins, as the cause of a different lead.
    NotchFigures centred =
        calculate_notch(e.sheet.engine, e.line, row->notch.angle_deg, e.limits.checks);
    return {words(gear_word(row->gear)),
            words(row->asked),
            figure(centred.summary.lead_head_end, 4),
            figure(centred.summary.lead_crank_end, 4),
            figure(row->notch.summary.lead_head_end, 4),
            figure(row->notch.summary.lead_crank_end, 4)};
}

// The engine e must have its valve set, because the note reads the setting without a test. When
// compared is given, other must be given too.
ReportTable as_set_table(const EngineNotches& n, const ReportEngine& e,
                         const EngineNotches* compared, const ReportEngine* other) {
    ReportTable table;
    table.title = "Leads as set";
    set_columns(table,
                {{"gear", 5},
                 {"asked", 4},
                 {"centred, head", 7},
                 {"centred, crank", 7},
                 {"as set, head", 7},
                 {"as set, crank", 7}},
                compared != nullptr);
    for (const EventsRow& row : n.rows) {
        std::vector<Value> theirs;
        // The compared engine need not have its valve set: as_set_row then returns dashes.
        if (compared) theirs = as_set_row(matching_row(compared->rows, row), *other);
        add_rows(table, as_set_row(&row, e), compared ? &theirs : nullptr);
    }
    table.note = "The valve set at " + report_number(e.condition.valve->set_at_deg, 2) +
                 " deg forward, spindle error " +
                 report_number(e.condition.valve->spindle_error, 4) +
                 ", and kept at every notch; centred: set anew at each.";
    return table;
}

// The worn gear of every notch of the table: its leads and cut-offs as new and at the two
// edges of the envelope the pins' clearances give the valve's place.
ReportTable worn_table(const EngineNotches& n, const ReportEngine& e, int threads) {
    // The angles are taken in the order of the rows, because below worn[k] is read together with
    // n.rows[k] for its gear and cut-off.
    std::vector<double> angles;
    for (const EventsRow& row : n.rows)
        angles.push_back(row.notch.angle_deg);
    const std::vector<WornNotch> worn = calculate_worn_notches(
        e.sheet.engine, e.line, angles, e.condition, e.limits.checks, threads);
    ReportTable table;
    table.title = "Leads and cut-offs, new and worn";
    set_columns(table,
                {{"gear", 5},
                 {"asked", 4},
                 {"end", 4},
                 {"lead new", 5},
                 {"upper", 5},
                 {"lower", 5},
                 {"cut-off new", 5.4},
                 {"upper", 5},
                 {"lower", 5},
                 {"travel new", 5.4},
                 {"worn", 5}},
                false);
    for (size_t k = 0; k < worn.size(); ++k) {
        const WornNotch& w = worn[k];
        // The joints' losses are added up to a single loss of travel. With a travel of 4.0 and
        // costs of 0.01, 0.02 and 0.03 the worn travel is 3.94.
        double cost = 0;
        for (double c : w.envelope.travel_cost)
            cost += c;
        for (bool head_end : {true, false}) {
            auto lead = [head_end](const NotchFigures& f) {
                return figure(head_end ? f.summary.lead_head_end : f.summary.lead_crank_end, 4);
            };
            // The cut-off is read at the same index from the new gear and from both edges, so the
            // three cells of a row are always of one end.
            const int cut_off = head_end ? HEAD_CUT_OFF : CRANK_CUT_OFF;
            const Value none = words("");
            // Eleven cells in the order of the headings. The travel, new and worn, belongs to the
            // whole notch and stands on the head row only.
            add_rows(table,
                     {head_end ? words(gear_word(n.rows[k].gear)) : none,
                      head_end ? words(n.rows[k].asked) : none, words(head_end ? "head" : "crank"),
                      lead(w.nominal), lead(w.upper), lead(w.lower),
                      figure(w.nominal.events[cut_off], 2), figure(w.upper.events[cut_off], 2),
                      figure(w.lower.events[cut_off], 2),
                      head_end ? figure(w.nominal.gear.valve_travel, 4) : none,
                      head_end ? figure(w.nominal.gear.valve_travel - cost, 4) : none},
                     nullptr);
        }
    }
    // Names at most three joints, taken from the first notch alone. The other notches may rank
    // them differently, which is why the note says where the figures hold.
    std::string joints;
    if (!worn.empty())
        for (int j = 0; j < PIN_JOINT_COUNT && j < 3; ++j) {
            // The list relies on order putting the costliest joint first: the loop ends at the
            // first joint that costs no travel, and those after it are not looked at.
            const int k = worn.front().envelope.order[j];
            if (!(worn.front().envelope.travel_cost[k] > 0)) break;
            joints += (joints.empty() ? "" : ", ") + std::string(PIN_JOINTS[k].label) + " " +
                      report_number(worn.front().envelope.travel_cost[k], 4);
        }
    table.note = "Upper and lower: the edges of the valve's worst-case envelope, every pin's "
                 "clearance taken up (to first order); worn travel: every clearance taken up at "
                 "both ends of the travel. The joints that cost most travel at the first notch: " +
                 (joints.empty() ? std::string("none") : joints) + ".";
    return table;
}

// How much the dimension moves cut-off: the larger of the two ends' rates.
double cut_off_rate(const DimensionSensitivity& s) {
    // The derivatives hold the head end's figures first and the crank end's END_FIGURE_COUNT
    // places further on. Absolute values are used so that a dimension that shortens cut-off ranks
    // level with one that lengthens it as much: -3 at one end and 2 at the other rank as 3.
    return std::max(std::fabs(s.derivative[END_CUT_OFF]),
                    std::fabs(s.derivative[END_FIGURE_COUNT + END_CUT_OFF]));
}

// Looks the dimension up by its index because the two engines' lists need not agree. The pointer
// is into r and lasts only as long as r does.
const DimensionSensitivity* sensitivity_of(const SensitivityResult& r, int dimension) {
    for (const DimensionSensitivity& s : r.dimensions)
        if (s.dimension == dimension) return &s;
    return nullptr;
}

// A dimension the engine has no sensitivity for still gets its name and four dashes, so the pair
// of rows stays complete.
std::vector<Value> sensitivity_row(const DimensionSensitivity* s, int dimension) {
    if (!s)
        return {words(DIMENSIONS[dimension].name), words("-"), words("-"), words("-"), words("-")};
    // Cut-off comes before lead and head before crank, as in the headings. The rates keep their
    // signs here, although the ranking ignores them.
    return {words(DIMENSIONS[dimension].name), figure(s->derivative[END_CUT_OFF], 3),
            figure(s->derivative[END_FIGURE_COUNT + END_CUT_OFF], 3),
            figure(s->derivative[END_LEAD], 4),
            figure(s->derivative[END_FIGURE_COUNT + END_LEAD], 4)};
}

ReportTable sensitivity_table(const ReportRequest& r, double angle, double other_angle) {
    SensitivityResult ours =
        compute_sensitivity(r.engine.sheet.engine.dimensions, r.engine.line, angle, r.threads);
    // A copy is sorted, which leaves the result itself in its own order. The stable sort keeps
    // dimensions with equal rates in that order too, so the table does not change from run to run.
    std::vector<DimensionSensitivity> ranked = ours.dimensions;
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const DimensionSensitivity& a, const DimensionSensitivity& b) {
                         return cut_off_rate(a) > cut_off_rate(b);
                     });
    std::optional<SensitivityResult> theirs;
    // The compared engine is measured at its own notch, not at the first one's angle, so that both
    // are compared at a like cut-off.
    if (r.compared)
        theirs = compute_sensitivity(r.compared->sheet.engine.dimensions, r.compared->line,
                                     other_angle, r.threads);
    ReportTable table;
    table.title = "What moves cut-off most";
    set_columns(table,
                {{"Dimension", 16},
                 {"cut-off head", 7},
                 {"cut-off crank", 7},
                 {"lead head", 7},
                 {"lead crank", 7}},
                r.compared.has_value());
    // The first engine's ranking chooses the rows. A dimension that matters much only to the
    // compared engine may therefore be missing.
    for (size_t k = 0; k < ranked.size() && k < REPORT_SENSITIVITY_ROWS; ++k) {
        std::vector<Value> row = sensitivity_row(&ranked[k], ranked[k].dimension);
        std::vector<Value> other;
        if (theirs)
            other =
                sensitivity_row(sensitivity_of(*theirs, ranked[k].dimension), ranked[k].dimension);
        add_rows(table, row, theirs ? &other : nullptr);
    }
    table.note = "Change per unit of the dimension (the backset per degree) at the 25 % "
                 "forward notch, " +
                 report_number(angle, 2) +
                 " deg: cut-off in % of stroke, lead in the lengths' unit.";
    return table;
}

// The spread of one engine's gears made within the tolerances, at angle.
ToleranceResult spread_of(const ReportRequest& r, const ReportEngine& e,
                          const double (&tolerances)[DIMENSION_COUNT], double angle) {
    // The braces set the fields not assigned below to their defaults or zero rather than leaving
    // them undefined.
    ToleranceProblem p{};
    p.dimensions = e.sheet.engine.dimensions;
    p.line = e.line;
    p.angle_deg = angle;
    // The parameter is a reference to an array of fixed size. A plain pointer would not know its
    // length, and std::begin and std::end would not compile.
    std::copy(std::begin(tolerances), std::end(tolerances), p.tolerance);
    p.distribution = ToleranceDistribution::UNIFORM;
    p.samples = r.tolerance_samples;
    // The seed is fixed, and the table's note names it, so that the study can be repeated. Both
    // engines are drawn with the same one.
    p.seed = 1;
    p.threads = r.threads;
    // the study is the report's longest part: it says how far it has gone as it goes
    return run_tolerance(p, [&r](int) { tell(r, "tolerance study"); });
}

// The figures run through the head end's first and then the crank end's, so the remainder gives
// the name and the half gives the end.
std::vector<Value> spread_row(const ToleranceResult& result, int f) {
    const FigureSpread& s = result.figures[f];
    // Events in percent get 2 decimals and lengths 4. The standard deviation gets one more, being
    // small beside the figures it belongs to.
    int d = followed_figure_in_percent(f) ? 2 : 4;
    std::string name = std::string(END_FIGURE_NAMES[f % END_FIGURE_COUNT]) +
                       (f < END_FIGURE_COUNT ? ", head" : ", crank");
    return {words(name),
            figure(s.nominal, d),
            figure(s.mean, d),
            figure(s.standard_deviation, d + 1),
            figure(s.percentile_5, d),
            figure(s.percentile_95, d),
            figure(s.worst, d)};
}

ReportTable tolerance_table(const ReportRequest& r, double angle, double other_angle) {
    // Each engine is studied with its own tolerances and at its own angle, so with a compared one
    // the study runs twice in full.
    const ToleranceResult ours = spread_of(r, r.engine, r.tolerances, angle);
    std::optional<ToleranceResult> theirs;
    if (r.compared) theirs = spread_of(r, *r.compared, r.compared_tolerances, other_angle);
    ReportTable table;
    table.title = "Spread of gears made within ± " + report_number(r.tolerance, 4) + " " + r.units;
    set_columns(table,
                {{"Figure", 12},
                 {"drawn", 6},
                 {"mean", 6},
                 {"std dev", 6},
                 {"5 %", 6},
                 {"95 %", 6},
                 {"worst", 6}},
                theirs.has_value());
    // Both results hold the same figures in the same order, so rows can be paired by index without
    // a search.
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f) {
        std::vector<Value> other;
        if (theirs) other = spread_row(*theirs, f);
        add_rows(table, spread_row(ours, f), theirs ? &other : nullptr);
    }
    table.note = std::to_string(r.tolerance_samples) +
                 " gears, every length within the "
                 "tolerance (the backset as its pin hole misplaced by it), uniform, seed 1, at " +
                 report_number(angle, 2) + " deg; " + std::to_string(ours.failed) +
                 " could not be placed. Events in % of stroke.";
    return table;
}

// [SECTION] The whole

// The angle of the 25 % forward notch (the drawing's, the sensitivity's), else of the last
// running notch found, else mid gear.
double working_angle(const ReportEngine& e) {
    // Searched anew because 25 % need not be among the cut-offs asked for in the events table.
    NotchSearch s = find_cut_off_setting(e.sheet.engine, e.line, FORWARD_GEAR, 25, e.limits);
    // If no forward notch of 25 % is found the angle is 0, mid gear, and the drawing, the
    // sensitivity and the tolerance study are then calculated there.
    return s.found ? s.notch.angle_deg : 0;
}

// Uses each cut-off's text as it was asked, so the cover shows the same words as the table's
// "asked" column.
std::string cut_offs_words(const std::vector<AskedCutOff>& cutoffs) {
    std::string text;
    for (size_t k = 0; k < cutoffs.size(); ++k)
        text += (k ? ", " : "") + cutoffs[k].text;
    return text;
}

} // namespace

// Works out the notches first, since the warnings, the sweep and several tables are built from
// them, and then adds the sections in the order the reader sees them. The compared engine is
// optional throughout: its results are passed on as null pointers where there is none.
ReportContent build_report(const ReportRequest& r) {
    const ReportEngine& e = r.engine;
    // Points into the request, which has to stay unchanged until the report is built.
    const ReportEngine* other = r.compared ? &*r.compared : nullptr;
    ReportContent report;
    report.engine = e.sheet.engine.name;
    if (other) report.compared_engine = other->sheet.engine.name;
    report.units = r.units;
    report.date = r.date;
    report.cover_lines = {"Lengths in " + r.units + "; events in % of stroke; angles in degrees",
                          "Figures from " + e.source};
    if (other)
        report.cover_lines.push_back("Compared with " + report.compared_engine + ", from " +
                                     other->source + ": A is " + report.engine + ", B " +
                                     report.compared_engine + ", B-A their difference");
    report.cover_lines.push_back("Notches of the events: cut-offs " + cut_offs_words(r.cutoffs) +
                                 ", forward and back");
    report.cover_lines.push_back("Made by valvegear " + r.version + " on " + r.date);

    tell(r, "events");
    EngineNotches ours = find_notches(e, r.cutoffs);
    std::optional<EngineNotches> theirs;
    if (other) theirs = find_notches(*other, r.cutoffs);

    tell(r, "layout rules");
    // The rules are checked on the sheet alone. They do not depend on the cut-offs asked for, nor
    // on the notches found above.
    LayoutCheck check = check_layout(layout_input_of(e.sheet), r.threads);
    std::optional<LayoutCheck> other_check;
    if (other) other_check = check_layout(layout_input_of(other->sheet), r.threads);
    // Has to follow find_notches, because the setting checks and the cut-offs not reached both
    // come from its result.
    std::vector<std::string> warnings = warnings_of(e, ours);
    std::vector<std::string> theirs_warnings;
    if (other) theirs_warnings = warnings_of(*other, *theirs);
    // Judges the first engine only. The compared one's failures show in the tables of rules and
    // warnings.
    report.verdict = report_verdict(check, warnings);

    report.sections.push_back({"Dimensions", {}, {dimensions_table(r), sheet_table(r)}, {}});
    report.sections.push_back({"Valve events",
                               {},
                               {events_table(ours.rows, theirs ? &theirs->rows : nullptr, r.units)},
                               {}});

    tell(r, "diagrams");
    // The prefix marks whose curve is whose, and is left out when there is only one engine.
    add_running_notches(report, e, false, other ? "A " : "");
    if (other) add_running_notches(report, *other, true, "B ");
    report.sweep[0] = calculate_sweep_rows(e.sheet.engine, e.line, sweep_settings(e, ours.rows),
                                           e.limits.checks, r.threads);
    // Swept over the first engine's settings, not its own, so that the two sets of rows have the
    // same angles and can be laid over each other. The limits' checks are still its own.
    if (other)
        report.sweep[1] =
            calculate_sweep_rows(other->sheet.engine, other->line, sweep_settings(e, ours.rows),
                                 other->limits.checks, r.threads);
    report.sections.push_back(
        {"Valve diagrams",
         {"The running notches: 15 and 25 % cut-off, forward and back; then cut-off and lead "
          "over the reverser's range."},
         {},
         {ReportFigureKind::PORT_OPENING, ReportFigureKind::OVAL, ReportFigureKind::ZEUNER,
          ReportFigureKind::SWEEP}});

    // One angle for the drawing, the sensitivity and the tolerance study, so that all three show
    // the same notch.
    const double angle = working_angle(e);
    calculate_run_tables(e.sheet.engine, angle, report.drawing, e.line);
    report.drawing_position = 0;
    report.sections.push_back({"The gear to scale", {}, {}, {ReportFigureKind::DRAWING}});

    report.sections.push_back({"Layout rules and checks",
                               {},
                               {rules_table(check, other_check ? &*other_check : nullptr, r.units),
                                warnings_table(warnings, other ? &theirs_warnings : nullptr)},
                               {}});

    // The first engine decides whether there is a section of cards. If it has no steam, none is
    // made, even where the compared engine has.
    if (e.steam) {
        tell(r, "indicator cards");
        add_cards(report, e, false, other ? "A " : "");
        if (other) add_cards(report, *other, true, "B ");
        report.steam = *e.steam;
        report.steam_rpm = e.rpm;
        report.sections.push_back(
            {"Indicator cards",
             {},
             {cards_table(ours.rows, e, theirs ? &theirs->rows : nullptr, other)},
             {ReportFigureKind::INDICATOR}});
    }
    // This test is what allows as_set_table to read the valve's setting without asking again.
    if (e.condition.valve)
        report.sections.push_back({"The valve as set",
                                   {},
                                   {as_set_table(ours, e, theirs ? &*theirs : nullptr, other)},
                                   {}});
    // Calculated for the first engine only, and only if at least one pin has a clearance. Without
    // clearances the worn gear would equal the new one.
    if (any_clearance(e.condition.pins)) {
        tell(r, "worn pins");
        report.sections.push_back(
            {"The gear with worn pins", {}, {worn_table(ours, e, r.threads)}, {}});
    }

    tell(r, "sensitivity");
    // The compared engine is given its own working angle. Without one the first angle is passed
    // merely to fill the argument, and it is not read.
    ReportSection study{"Sensitivity and tolerances",
                        {},
                        {sensitivity_table(r, angle, other ? working_angle(*other) : angle)},
                        {}};
    // A tolerance that is NaN or infinite means that no study is wanted. The section then holds
    // the sensitivity alone, and its long calculation is spared.
    if (std::isfinite(r.tolerance)) {
        tell(r, "tolerance study");
        study.tables.push_back(tolerance_table(r, angle, other ? working_angle(*other) : angle));
    }
    // Added last because push_back copies the section: a table put into study after this would not
    // reach the report.
    report.sections.push_back(study);
    return report;
}
