// commands/check_command.cpp: the layout rules of one engine, as text or JSON.
// Reads the data file only; the rules and their searches are design/layout_rules.cpp's.
#include "commands/check_command.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "commands/command_support.h"
#include "commands/events_command.h"
#include "design/layout_rules.h"
#include "records/sheet_file.h"

namespace {
// The words of the JSON output, on which its readers depend. With no default label a compiler can
// warn about an enumerator left out; the empty text after the switch serves a value outside the
// enumeration.
const char* sense_key(RuleSense sense) {
    switch (sense) {
    case RuleSense::NEAR:
        return "near";
    case RuleSense::AT_MOST:
        return "at_most";
    case RuleSense::AT_LEAST:
        return "at_least";
    }
    return "";
}

// Keys for the JSON output alone: print_text writes its own words, with a failure in capitals.
const char* verdict_key(RuleVerdict verdict) {
    switch (verdict) {
    case RuleVerdict::HOLDS:
        return "holds";
    case RuleVerdict::FAILS:
        return "fails";
    case RuleVerdict::NOT_CHECKED:
        return "not_checked";
    }
    return "";
}

// The unit decides both the decimals and the label of a figure. Whatever is not "deg" is taken as
// a length in the engine's units.
bool in_degrees(const RuleFinding& f) {
    return std::string(f.unit) == "deg";
}

// A figure of the rule in its unit: degrees to two decimals, lengths to three.
std::string figure(const RuleFinding& f, double value, const FigureUnits& units) {
    char text[64];
    if (in_degrees(f))
        std::snprintf(text, sizeof text, "%.2f deg", value);
    else
        std::snprintf(text, sizeof text, "%.3f %s", value, units.short_name.c_str());
    return text;
}

// Puts the target into words according to the rule's sense. A target of 90 with a tolerance of 2
// degrees reads "90 ± 2.00 deg", the unit standing once at the end; a limit of 25 degrees reads
// "at most 25.00 deg".
std::string target_text(const RuleFinding& f, const FigureUnits& units) {
    switch (f.sense) {
    case RuleSense::NEAR: {
        char text[96];
        std::snprintf(text, sizeof text, "%g ± %s", f.target,
                      figure(f, f.tolerance, units).c_str());
        return text;
    }
    case RuleSense::AT_MOST:
        return "at most " + figure(f, f.target, units);
    case RuleSense::AT_LEAST:
        return "at least " + figure(f, f.target, units);
    }
    return "";
}

// When no change was found the note takes the place of the figures, so from and to are not read.
// Otherwise a line such as "NAME 10.000 → 10.250 EFFECT" comes out.
std::string change_text(const RuleFinding& f) {
    if (!f.change.found) return f.change.note;
    char text[200];
    std::snprintf(text, sizeof text, "%s %.3f → %.3f %s", f.change.quantity.c_str(), f.change.from,
                  f.change.to, f.effect);
    return text;
}

void print_text(const EngineRecord& engine, const LayoutCheck& check, const FigureUnits& units) {
    std::printf("  ENGINE: %s\n", printable_name(engine.name).c_str());
    std::printf("  Layout rules (lengths in %s)\n", units.long_name.c_str());
    for (const RuleFinding& f : check.findings) {
        // A rule that was not checked has a reason to show instead of a value, so the figures
        // below are skipped for it.
        if (f.verdict == RuleVerdict::NOT_CHECKED) {
            std::printf("  not checked  %s: %s\n", f.title, f.reason.c_str());
            continue;
        }
        // The verdict is padded to 11 characters, the length of "not checked", so that the titles
        // of both kinds of line start in the same column.
        std::printf("  %-11s  %s: %s, target %s\n",
                    f.verdict == RuleVerdict::HOLDS ? "holds" : "FAILS", f.title,
                    figure(f, f.value, units).c_str(), target_text(f, units).c_str());
        // The empty text padded to 15 places indents the change to the column of the titles: 2
        // spaces, 11 for the verdict and 2 more.
        if (f.verdict == RuleVerdict::FAILS) std::printf("%15s%s\n", "", change_text(f).c_str());
    }
    std::printf("  Built into the model, so never broken:\n");
    for (int k = 0; k < BUILT_IN_RULE_COUNT; ++k)
        std::printf("  %s: %s\n", BUILT_IN_RULES[k].title, BUILT_IN_RULES[k].how);
}

void print_json(const EngineRecord& engine, const LayoutCheck& check, const FigureUnits& units) {
    nlohmann::ordered_json out;
    out["engine"] = engine.name;
    out["units"] = units.short_name;
    // The same test gives run_check_command its exit status, so the two agree.
    out["holds"] = layout_holds(check);
    nlohmann::ordered_json rules = nlohmann::ordered_json::array();
    for (const RuleFinding& f : check.findings) {
        nlohmann::ordered_json r;
        r["rule"] = f.key;
        r["title"] = f.title;
        r["unit"] = in_degrees(f) ? "deg" : units.short_name;
        r["verdict"] = verdict_key(f.verdict);
        r["sense"] = sense_key(f.sense);
        r["value"] = json_number(f.value);
        r["target"] = json_number(f.target);
        r["tolerance"] = json_number(f.tolerance);
        // One field serves two purposes: the reason a rule was left unchecked, or how its value
        // was measured. The key tells which.
        r[f.verdict == RuleVerdict::NOT_CHECKED ? "why_not" : "measured"] = f.reason;
        // A change is attached to failing rules alone; a reader has to expect the key to be absent
        // otherwise.
        if (f.verdict == RuleVerdict::FAILS) {
            nlohmann::ordered_json c;
            c["quantity"] = f.change.quantity;
            c["found"] = f.change.found;
            c["from"] = json_number(f.change.from);
            c["to"] = json_number(f.change.to);
            c[f.change.found ? "effect" : "note"] = f.change.found ? f.effect : f.change.note;
            r["change"] = c;
        }
        rules.push_back(r);
    }
    out["rules"] = rules;
    nlohmann::ordered_json built = nlohmann::ordered_json::array();
    // A braced list of pairs that each begin with a string becomes a JSON object, so an entry here
    // has the keys title and how.
    for (int k = 0; k < BUILT_IN_RULE_COUNT; ++k)
        built.push_back({{"title", BUILT_IN_RULES[k].title}, {"how", BUILT_IN_RULES[k].how}});
    out["built_in"] = built;
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// The engine: a sheet named by its file, or a stored engine with its stored sections.
bool load_check_sheet(const CheckOptions& options, EngineSheet& sheet) {
    std::vector<std::string> errors;
    bool loaded;
    if (is_sheet_argument(options.name)) {
        loaded = load_sheet_argument(options.name, sheet, errors);
    } else {
        // This fills just the engine's record; the other sections of the sheet are added by the
        // next call.
        if (!load_engine_read_only(sheet.engine, options.data_path, options.name)) return false;
        loaded = add_stored_sections(options.data_path, sheet, errors);
    }
    // The lines are printed whether or not the loading succeeded; the return value alone decides
    // if the command goes on.
    for (const std::string& line : errors)
        std::fprintf(stderr, "valvegear: %s\n", line.c_str());
    return loaded;
}

// The options over the sheet's fields: each one given wins.
bool read_check_options(const CheckOptions& options, const EngineSheet& sheet, LayoutInput& input,
                        FigureUnits& units, int& threads) {
    FigureOptions figures = options.figures;
    // Typed units come first, then the sheet's. The merged copy is what read_figure_options sees.
    if (figures.units.empty() && sheet.units) figures.units = *sheet.units;
    CheckLimits limits;
    if (!read_figure_options(figures, units, limits)) return false;
    if (!parse_threads(options.threads_text, threads)) return false;
    input = layout_input_of(sheet);
    // The typed text is tested, not the value in limits, so that a limit nobody typed does not
    // displace the one layout_input_of took from the sheet.
    if (!options.figures.link_swing.empty()) input.link_swing_limit_deg = limits.link_swing_deg;
    if (!options.figures.link_slot.empty()) input.slot_half_length = limits.link_slot_half_length;
    if (!options.range.empty()) {
        NotchingLimits range;
        if (!parse_range(options.range, range)) return false;
        input.range_given = true;
        input.back_deg = range.back_deg;
        input.forward_deg = range.forward_deg;
    }
    // Written as a negated comparison so that a value that is not a number is refused along with
    // the negative ones. A lead of 0 is accepted.
    if (!options.lead_text.empty() &&
        (!parse_decimal(options.lead_text, input.wanted_lead) || !(input.wanted_lead >= 0))) {
        std::fprintf(stderr, "valvegear: --lead must be a length of at least 0, not '%s'\n",
                     options.lead_text.c_str());
        return false;
    }
    return true;
}
} // namespace

// Builds the labels from the units text alone. The result of reading them is not looked at, so the
// caller has to pass one of the texts the declaration names.
void print_layout_check(const EngineRecord& engine, const LayoutCheck& check,
                        const std::string& units) {
    FigureOptions options;
    options.units = units;
    FigureUnits labels;
    CheckLimits limits;
    read_figure_options(options, labels, limits);
    print_text(engine, check, labels);
}

int run_check_command(const CheckOptions& options) {
    EngineSheet sheet;
    LayoutInput input;
    FigureUnits units;
    int threads = 0;
    // The order matters: the options are laid over the fields of the sheet, which must be loaded
    // by then.
    if (!load_check_sheet(options, sheet) ||
        !read_check_options(options, sheet, input, units, threads))
        return 1;
    LayoutCheck check = check_layout(input, threads);
    // Without a placed gear there are no findings to print, so the failure is reported and neither
    // output is written.
    if (!check.placed) {
        std::fprintf(stderr, "valvegear: %s\n", check.failure.c_str());
        return 3;
    }
    if (options.json)
        print_json(input.engine, check, units);
    else
        print_text(input.engine, check, units);
    return layout_holds(check) ? 0 : 4;
}
