// commands/command_line.cpp: the options of every batch command and what each runs.
// Needs CLI11; the options' texts are checked by the commands themselves.
#include "commands/command_line.h"

#include <memory>
#include <string>

#include "commands/animate_command.h"
#include "commands/calc_command.h"
#include "commands/check_command.h"
#include "commands/command_support.h"
#include "commands/design_command.h"
#include "commands/diagram_command.h"
#include "commands/drawing_command.h"
#include "commands/events_command.h"
#include "commands/indicator_command.h"
#include "commands/records_command.h"
#include "commands/render_command.h"
#include "commands/report_command.h"
#include "commands/sensitivity_command.h"
#include "commands/sweep_command.h"
#include "commands/tolerance_command.h"
#include "commands/tune_command.h"
#include "commands/wear_command.h"
#include "commands/workbench_command.h"

namespace {
// [SECTION] Options more than one command takes

void add_name(CLI::App* command, std::string& name) {
    // The text is bound by reference, as in the other helpers here: the parser writes into it
    // later, so the string must outlive the set-up of the command.
    command->add_option("name", name, "Engine name: in full, or a beginning only it has")
        ->required();
}

// The angle stays a text, so the range named in the help is not enforced here; the command parses
// it and reports a bad one.
void add_angle(CLI::App* command, std::string& angle_text) {
    command
        ->add_option("--angle", angle_text,
                     "Lifting-arm angle relative to mid gear, deg (-90 to 90)")
        ->required();
}

// The data file is one of 222-byte records: a JSON file named in its place (an engine sheet, an
// export) would be read as records, and a writer would overwrite it with them.
CLI::Validator not_a_json_file() {
    // A CLI11 validator answers with a text: an empty one accepts the value, and any other is
    // shown as the error. The empty second argument is the validator's description, which would
    // otherwise be added to the option's help.
    return CLI::Validator(
        [](std::string& path) {
            return has_extension(path, ".json")
                       ? "names a JSON file, not a data file of engine records: an engine "
                         "sheet is given in the engine's place (FILE.json or FILE.json#NAME), "
                         "and records import reads a JSON file into the data file"
                       : std::string();
        },
        "");
}

// When --data is not typed the string keeps the value it had before, and the two checks are not
// run on it. The check for an empty text stands apart from the one for JSON so that each gives its
// own message.
void add_data(CLI::App* command, std::string& data_path) {
    command
        ->add_option("--data", data_path,
                     std::string("Engine data file (default ") + ENGINE_DATA_FILE + ")")
        ->check(non_empty_path())
        ->check(not_a_json_file());
}

// An option whose empty text would read as one not given: --cutoffs '' is refused, never
// taken for the default list.
CLI::Validator not_empty(const char* needs) {
    // The lambda keeps the pointer and not a copy of the characters, so needs must outlive the
    // parser. The callers pass string literals, which do.
    return CLI::Validator(
        [needs](std::string& text) {
            // With "at least one cut-off" the message reads "needs at least one cut-off, not an
            // empty text".
            return text.empty() ? std::string("needs ") + needs + ", not an empty text"
                                : std::string();
        },
        "");
}

// --from, --to and --step of the sweep and the tune.
void add_range(CLI::App* command, std::string& from_text, std::string& to_text,
               std::string& step_text) {
    // All three are required, so the commands that use this have no default range. The direction
    // is carried by the sign of the step: going from 20 down to -20 takes a negative one.
    command
        ->add_option("--from", from_text,
                     "First lifting-arm angle relative to mid gear, deg (-90 to 90)")
        ->required();
    command->add_option("--to", to_text, "Last lifting-arm angle, deg (never passed)")->required();
    command->add_option("--step", step_text, "Degrees between settings (negative to go down)")
        ->required();
}

// --threads of the sweep and the tune.
void add_threads(CLI::App* command, std::string& threads_text) {
    // The type name only changes what the help shows. The value is still stored as a text, and no
    // test for a whole number is made here.
    command->add_option("--threads", threads_text, "Threads (default: every core)")
        ->type_name("INT");
}

// [SECTION] One function per command

BatchCommand add_calc(CLI::App* calc) {
    // The parser holds references to the fields of these options, and the command reads them after
    // the parse, when this function has long returned. The shared pointer copied into the returned
    // lambda keeps them alive that long. The other functions of this section follow the same
    // pattern.
    auto options = std::make_shared<CalcOptions>();
    add_name(calc, options->name);
    add_angle(calc, options->angle_text);
    add_data(calc, options->data_path);
    calc->add_flag("--json", options->json, "Print the figures as one JSON object");
    add_figure_options(calc, options->figures, true);
    // One rise is asked for here, since calc shows a single gear; sweep and events pass RANGE
    // instead.
    add_gear_condition_options(calc, options->condition, AxleRiseChoice::ONE);
    return {calc, [options] { return run_calc_command(*options); }};
}

BatchCommand add_sweep(CLI::App* sweep) {
    auto options = std::make_shared<SweepOptions>();
    add_name(sweep, options->name);
    add_range(sweep, options->from_text, options->to_text, options->step_text);
    add_data(sweep, options->data_path);
    // The option is kept so that --json can be declared as excluding it: both write to standard
    // output, and a reader could not take them apart.
    CLI::Option* csv =
        sweep->add_flag("--csv", options->csv, "Print CSV: a header, then one line per setting");
    sweep->add_flag("--json", options->json, "Print one JSON object")->excludes(csv);
    sweep
        ->add_option("--plot", options->plot_path,
                     "Also draw cut-off and lead into FILE.svg, FILE.png or FILE.pdf")
        ->check(non_empty_path());
    // The option itself is kept because its count tells whether --compare was typed at all, which
    // an empty name alone would not show.
    CLI::Option* compare = sweep->add_option("--compare", options->compare_name,
                                             "Also draw this engine's curves on the plot, dashed");
    add_figure_options(sweep, options->figures, true);
    add_gear_condition_options(sweep, options->condition, AxleRiseChoice::RANGE);
    add_threads(sweep, options->threads_text);
    return {sweep, [options, compare] {
                // This can be known only after the parse, so it is set when the command runs and
                // not while its options are declared.
                options->compare = compare->count() > 0;
                return run_sweep_command(*options);
            }};
}

BatchCommand add_events(CLI::App* events) {
    auto options = std::make_shared<EventsOptions>();
    add_name(events, options->name);
    // Kept in a variable for the exclusion below: the notches are chosen either by cut-off or by
    // angle, and giving both ends in a parser error.
    CLI::Option* cutoffs =
        events
            ->add_option("--cutoffs", options->cutoffs,
                         "Cut-offs in % of stroke and full (default 15,25,...,75)")
            ->check(not_empty("at least one cut-off"));
    // The check refuses an empty text, which would otherwise look like an option not given and
    // bring back the default cut-offs.
    events->add_option("--angles", options->angles, "Lifting-arm angles FROM:TO:STEP instead, deg")
        ->check(not_empty("FROM:TO:STEP"))
        ->excludes(cutoffs);
    events->add_option("--range", options->range, "The lifting arm's range BACK:FORWARD, deg");
    CLI::Option* csv = events->add_flag("--csv", options->csv,
                                        "Print CSV: a header, then one line per notch and end");
    // One output format at a time; typing neither leaves both flags as the options set them.
    events->add_flag("--json", options->json, "Print one JSON object")->excludes(csv);
    events->add_flag("--all-columns", options->all_columns,
                     "The whole table: crank angles, port opening, piston positions");
    add_data(events, options->data_path);
    add_figure_options(events, options->figures, true);
    add_gear_condition_options(events, options->condition, AxleRiseChoice::RANGE);
    return {events, [options] { return run_events_command(*options); }};
}

BatchCommand add_wear(CLI::App* wear) {
    auto options = std::make_shared<WearOptions>();
    // The choice of notches and the output flags are those of the events command, so they are
    // stored in its options. The reference points into the shared object and is used only while
    // the options are declared.
    EventsOptions& notches = options->notches;
    add_name(wear, notches.name);
    CLI::Option* cutoffs = wear->add_option(
        "--cutoffs", notches.cutoffs, "Cut-offs in % of stroke and full (default 15,25,...,75)");
    wear->add_option("--angles", notches.angles, "Lifting-arm angles FROM:TO:STEP instead, deg")
        ->excludes(cutoffs);
    wear->add_option("--range", notches.range, "The lifting arm's range BACK:FORWARD, deg");
    add_pin_clearance_options(wear, options->pins);
    // This flag and --csv may be combined, in which case the envelope is what is written; --json
    // carries the envelope without it.
    wear->add_flag("--envelope", options->envelope,
                   "The envelope at every crank position instead of the events (CSV: only it)");
    CLI::Option* csv = wear->add_flag("--csv", notches.csv,
                                      "Print CSV: a header, then one line per notch, edge and end");
    // Excluded against --csv alone, so --envelope may still be typed beside it.
    wear->add_flag("--json", notches.json, "Print one JSON object, the envelope included")
        ->excludes(csv);
    add_data(wear, notches.data_path);
    add_figure_options(wear, notches.figures, true);
    add_gear_condition_options(wear, notches.condition, AxleRiseChoice::ONE);
    return {wear, [options] { return run_wear_command(*options); }};
}

BatchCommand add_render(CLI::App* render) {
    auto options = std::make_shared<RenderOptions>();
    add_name(render, options->name);
    add_angle(render, options->angle_text);
    // Any text passes the parser here: the three screens are named in the help, but the choice is
    // not limited to them at this point.
    render->add_option("--screen", options->screen, "summary, schematic or animation")->required();
    // Not required, since a crank position has a meaning for the animation screen and not for the
    // other two.
    render
        ->add_option("--position", options->position_text,
                     "Crank position of the animation, 1 to 179")
        ->type_name("INT");
    render->add_option("-o,--output", options->output_path, "PNG file to write")
        ->required()
        ->check(non_empty_path());
    add_data(render, options->data_path);
    return {render, [options] { return run_render_command(*options); }};
}

// The figures of the steam and the cylinder that the cards take; with ideal_only, only those
// an ideal card's work depends on.
void add_card_figures(CLI::App* command, SteamOptions& steam, bool ideal_only) {
    // One row of the table below. The text is a pointer to a member and not to a string, so a
    // single static table serves whichever SteamOptions object is passed in.
    struct Figure {
        const char* flag;
        std::string SteamOptions::*text;
        const char* help;
        bool ideal; // the ideal card's work depends on it
    };
    // The numbers in brackets in the help are defaults quoted by hand; a changed default has to be
    // changed here as well. A new row also needs its last field chosen with care, since it decides
    // whether the tune offers the option.
    static const Figure FIGURES[] = {
        {"--chest-pressure", &SteamOptions::chest_pressure, "Steam chest pressure, gauge", true},
        {"--back-pressure", &SteamOptions::back_pressure, "Exhaust back pressure, gauge (0)", true},
        {"--expansion-index", &SteamOptions::expansion_index, "n of p V^n on expansion (1)", true},
        {"--compression-index", &SteamOptions::compression_index, "n of p V^n on compression (1)",
         true},
        {"--atmosphere", &SteamOptions::atmosphere, "The atmosphere, absolute (standard)", true},
        {"--pressure-units", &SteamOptions::pressure_units, "psi (default), bar or kPa", true},
        {"--port-length", &SteamOptions::port_length,
         "A port's length across the valve face, engine units (the bore)", false},
        {"--bore", &SteamOptions::bore, "Cylinder bore, engine units", true},
        {"--piston-rod-diameter", &SteamOptions::piston_rod_diameter,
         "Piston rod, crank end's side, engine units (0)", true},
        {"--clearance-head", &SteamOptions::clearance_head_pct,
         "Head end's clearance volume, % of its swept volume (0)", true},
        {"--clearance-crank", &SteamOptions::clearance_crank_pct,
         "Crank end's clearance volume, % of its swept volume (0)", true},
        {"--cylinders", &SteamOptions::count, "Cylinders of the engine (2)", false},
    };
    // With ideal_only the rows marked false are left out: of the twelve options, --port-length and
    // --cylinders are not declared, and typing one of them is then an unknown option.
    for (const Figure& f : FIGURES)
        if (f.ideal || !ideal_only) command->add_option(f.flag, steam.*f.text, f.help);
}

// The steam's, the cylinder's and the speed's figures of the indicator cards.
void add_steam_options(CLI::App* command, SteamOptions& steam) {
    // Kept for the exclusion that follows: the speed of the crank is given directly or found from
    // the road speed, and the two could contradict each other.
    CLI::Option* rpm = command->add_option("--rpm", steam.rpm, "Crank speed, revolutions a minute");
    // The unit of the speed follows the choice made by --pressure-units, so the same number means
    // mph beside psi and km/h beside bar or kPa.
    command->add_option("--speed", steam.speed, "Speed instead, mph with psi, else km/h")
        ->excludes(rpm);
    command->add_option("--wheel-diameter", steam.wheel_diameter,
                        "Driving wheels' diameter, engine units");
    command->add_option("--wire-drawing", steam.wire_drawing,
                        "port (the steam throttled through the openings; default) or none");
    // False asks for the whole table, as the indicator cards also need the port's length and the
    // number of cylinders.
    add_card_figures(command, steam, false);
}

BatchCommand add_diagram(CLI::App* diagram) {
    auto options = std::make_shared<DiagramOptions>();
    add_name(diagram, options->name);
    // The help text is built by diagram_kind_list, which keeps the list of kinds out of this file.
    // The kind itself is not tested here.
    diagram->add_option("--kind", options->kind, diagram_kind_list())->required();
    // The delimiter splits one argument at its commas, so "10,20,30" arrives as three values, the
    // same as three arguments would.
    diagram
        ->add_option("--angles", options->angles,
                     "Lifting-arm angles relative to mid gear, deg (A[,B...])")
        ->delimiter(',');
    // A minus sign means back gear here and not a negative cut-off: "50,-50" asks for half stroke
    // in both directions.
    diagram
        ->add_option("--cutoffs", options->cutoffs,
                     "Or cut-offs, % of stroke, or full, in forward gear (-C, -full: back gear)")
        ->delimiter(',');
    add_full_gear_options(diagram, options->full_gear);
    diagram->add_option("-o,--output", options->output_path, "PNG, SVG or PDF file to write")
        ->required()
        ->check(non_empty_path());
    add_figure_options(diagram, options->figures, false);
    add_gear_condition_options(diagram, options->condition, AxleRiseChoice::RANGE);
    // The shading draws on options declared beside it: worn pins on the clearances, and the axle
    // on a rise given as a range, which is why RANGE is passed above.
    diagram->add_option("--shade", options->shade,
                        "worn: shade the worn pins' envelope; axle: the range of --axle-rise "
                        "FALL:RISE (port-opening and valve-travel)");
    add_pin_clearance_options(diagram, options->pins);
    add_data(diagram, options->data_path);
    // The steam figures are offered whatever the kind, because the kind is not yet known while the
    // options are being declared.
    add_steam_options(diagram, options->steam);
    return {diagram, [options] { return run_diagram_command(*options); }};
}

BatchCommand add_drawing(CLI::App* drawing) {
    auto options = std::make_shared<DrawingOptions>();
    add_name(drawing, options->name);
    add_angle(drawing, options->angle_text);
    // The positions begin at 0 here, while those of render begin at 1. The text is turned into a
    // number by the command.
    drawing
        ->add_option("--position", options->position_text, "Crank position, 0 to 179 (default 0)")
        ->type_name("INT");
    drawing->add_option("-o,--output", options->output_path, "PDF, SVG, PNG or DXF file to write")
        ->required()
        ->check(non_empty_path());
    // The first number is the paper's and the second the engine's: at 1:10 a length of 500 on the
    // engine is drawn 50 long.
    drawing->add_option("--scale", options->scale_text,
                        "Paper to engine, as 1:1 (default), 1:10, 2:1...");
    drawing->add_flag("--paths", options->paths,
                      "Also the paths of the die block, radius-rod joint and lever foot");
    // Just the units are taken from the figure options. The limits of the checks are not offered,
    // and their fields keep the values they start with.
    drawing->add_option("--units", options->figures.units,
                        "Unit of the engine's lengths, in or mm: the sheet's true size");
    add_data(drawing, options->data_path);
    return {drawing, [options] { return run_drawing_command(*options); }};
}

BatchCommand add_animate(CLI::App* animate) {
    auto options = std::make_shared<AnimateOptions>();
    add_name(animate, options->name);
    add_angle(animate, options->angle_text);
    animate->add_option("-o,--output", options->output_path, "GIF file to write")
        ->required()
        ->check(non_empty_path());
    // The frames count on from crank position 1, so the default of 179 gives one revolution and
    // 358 gives two. The text already holds "179" when the option is not typed.
    animate
        ->add_option("--frames", options->frames_text,
                     "Frames from crank position 1 (default 179, one revolution)")
        ->type_name("INT");
    // The enlargement applies to both directions, so a scale of 2 makes four pixels of one and the
    // picture grows with the square of the number.
    animate->add_option("--scale", options->scale_text, "Whole enlargement, 1 to 4 (default 1)")
        ->type_name("INT");
    add_data(animate, options->data_path);
    return {animate, [options] { return run_animate_command(*options); }};
}

BatchCommand add_indicator(CLI::App* command) {
    auto options = std::make_shared<IndicatorOptions>();
    // A short name for the part of the options shared with the events command. The lambda below
    // captures the pointer and not this reference, which ends with the function.
    EventsOptions& n = options->notches;
    add_name(command, n.name);
    // The first of three ways to choose the notches. Both this option and the next are kept,
    // because the later ones have to name them to exclude them.
    CLI::Option* cutoffs =
        command
            ->add_option("--cutoffs", n.cutoffs,
                         "Cut-offs in % of stroke and full (default 15,25,...,75)")
            ->check(not_empty("at least one cut-off"));
    CLI::Option* angles =
        command->add_option("--angles", n.angles, "Lifting-arm angles FROM:TO:STEP instead, deg")
            ->check(not_empty("FROM:TO:STEP"))
            ->excludes(cutoffs);
    // Excluding both of the others, after --angles has excluded --cutoffs, bars every pair of the
    // three. CLI11 applies an exclusion in both directions, so it need be declared once for a
    // pair.
    command->add_option("--angle", options->angle, "One lifting-arm angle instead, deg")
        ->check(not_empty("an angle"))
        ->excludes(cutoffs)
        ->excludes(angles);
    command->add_option("--range", n.range, "The lifting arm's range BACK:FORWARD, deg");
    // All the figures of the steam, the cylinder and the speed are offered, unlike in the tune,
    // which takes just those of the ideal card.
    add_steam_options(command, options->steam);
    CLI::Option* csv =
        command->add_flag("--csv", n.csv, "Print CSV: a header, then one line per notch and end");
    command->add_flag("--json", n.json, "Print one JSON object, the cards' points with it")
        ->excludes(csv);
    add_data(command, n.data_path);
    add_figure_options(command, n.figures, true);
    return {command, [options] { return run_indicator_command(*options); }};
}

// list, export, import, delete and rename share one set of options; records runs the one the
// command line chose.
BatchCommand add_records(CLI::App* records) {
    auto options = std::make_shared<RecordsOptions>();
    // Exactly one of the five must follow. The search through the commands at the end relies on
    // this: it runs the first one that was parsed and looks no further.
    records->require_subcommand(1);
    CLI::App* list =
        records->add_subcommand("list", "List the stored engines with their record numbers");
    CLI::App* exported =
        records->add_subcommand("export", "Write stored engines as JSON, in file order");
    // A positional argument that takes several names and may be left out; an empty list is then
    // what asks for all the engines.
    exported->add_option("names", options->names, "Engines to export (all when none is named)");
    // The option binds to output_path, which stays as it was when -o is not typed; an empty text
    // is refused so that it cannot pass for standard output.
    exported
        ->add_option("-o,--output", options->output_path,
                     "File to write instead of standard output")
        ->check(non_empty_path());
    CLI::App* imported = records->add_subcommand(
        "import", "Add engines from JSON, replacing those of the same name");
    imported->add_option("file", options->import_path, "JSON file of engines")
        ->required()
        ->check(non_empty_path());
    // This and rename both fill options->name, the old name in the case of rename. Sharing the
    // field does no harm, since one command alone is parsed in a run.
    CLI::App* deleted = records->add_subcommand("delete", "Remove one stored engine");
    deleted->add_option("name", options->name, "Engine name, exactly as stored")->required();
    CLI::App* renamed = records->add_subcommand("rename", "Give one stored engine a new name");
    renamed->add_option("old", options->name, "Engine name, exactly as stored")->required();
    renamed->add_option("new", options->new_name, "Its new name")->required();
    // The two commands that change a stored engine by its name get --yes. Without it the name has
    // to be given exactly as stored, so that a short text does not hit an engine by accident.
    for (CLI::App* command : {deleted, renamed})
        command->add_flag("--yes", options->yes,
                          "Take the one stored name that begins with the name given");
    // All five bind --data to the same string, so whichever is chosen finds its path in the same
    // field.
    for (CLI::App* command : {list, exported, imported, deleted, renamed})
        add_data(command, options->data_path);
    // Pairs each nested command with what it runs. Every lambda holds its own share of the
    // options, and the vector is copied into the lambda returned below, so nothing here depends on
    // this function's locals.
    std::vector<BatchCommand> commands = {
        {list, [options] { return run_records_list(*options); }},
        {exported, [options] { return run_records_export(*options); }},
        {imported, [options] { return run_records_import(*options); }},
        {deleted, [options] { return run_records_delete(*options); }},
        {renamed, [options] { return run_records_rename(*options); }}};
    // The outer program sees a single command, records; which of the five to run is settled here,
    // after the parse, by asking the parser which was used.
    return {records, [commands] {
                for (const BatchCommand& command : commands)
                    if (command.command->parsed()) return command.run();
                return 1; // not reached: the parser requires one of them
            }};
}

// The designer's limits of the tune and its machining step.
void add_tune_limits(CLI::App* tune, TuneOptions& options) {
    // The limits are kept as texts so that one not typed, left empty, can be told from one of 0.
    // The references go to the fields of options, which the caller must keep alive until the
    // command has run.
    tune->add_option("--min-full-gear-cutoff", options.min_full_gear_cutoff_text,
                     "Least cut-off of both ends at --from and --to, %");
    tune->add_option("--max-link-swing", options.max_link_swing_text,
                     "Largest link angle either way, deg");
    tune->add_option("--max-die-slip", options.max_die_slip_text, "Largest die slip in the link");
    tune->add_option("--max-valve-travel", options.max_valve_travel_text, "Largest valve travel");
    tune->add_option("--lead-band", options.lead_band_text, "LO:HI, the lead of both ends");
    // The defaults in the help are made from the constants, so the help follows when a constant
    // changes. There are two steps because the backset is an angle and the rest are lengths.
    tune->add_option("--round", options.round_text,
                     "Machining step of the lengths (default " + csv_number(TUNE_DEFAULT_ROUND) +
                         "; the backset " + csv_number(TUNE_ANGLE_ROUND) + " deg)");
}

BatchCommand add_tune(CLI::App* tune) {
    auto options = std::make_shared<TuneOptions>();
    add_name(tune, options->name);
    // Names may be given in one argument separated by commas. They are matched against the
    // dimensions by the command, not by the parser.
    tune->add_option("--vary", options->vary, "Dimensions to change, by name (DIM[,DIM...])")
        ->required()
        ->delimiter(',');
    add_range(tune, options->from_text, options->to_text, options->step_text);
    tune->add_option("--goal", options->goal,
                     "cutoff (default), cutoff-at-angle, lead, release, compression, all, or "
                     "work (the ideal cards' indicated work)");
    // Where no bounds are typed for a dimension its own value sets them: one of 20 may move
    // between 18 and 22.
    tune->add_option("--bounds", options->bounds, "DIM=LO:HI (default: the value -10 % to +10 %)");
    // Kept for its count, as with --compare of the sweep: an empty name typed on purpose is then
    // still seen as a request to store.
    CLI::Option* store = tune->add_option("--store", options->store_name,
                                          "Store the tuned engine under this new name");
    // The count is of calculations over the whole range, so the work grows with the number of
    // settings between --from and --to as well as with this limit.
    tune->add_option("--max-evaluations", options->max_evaluations_text,
                     "Calculations of the whole range, at most (default " +
                         std::to_string(TUNE_DEFAULT_EVALUATIONS) + ")")
        ->type_name("INT");
    add_tune_limits(tune, *options);
    add_data(tune, options->data_path);
    tune->add_flag("--json", options->json, "Print one JSON object");
    add_figure_options(tune, options->figures, false);
    add_gear_condition_options(tune, options->condition, AxleRiseChoice::NONE);
    add_threads(tune, options->threads_text);
    add_card_figures(tune, options->steam, true); // of --goal work, over the sheet's
    return {tune, [options, store] {
                // Set after the parse, when the count is known; run_tune_command reads the flag
                // from the same options.
                options->store = store->count() > 0;
                return run_tune_command(*options);
            }};
}

BatchCommand add_workbench(CLI::App* workbench) {
    auto options = std::make_shared<WorkbenchOptions>();
    // The name may be left out, so add_name, which makes it required, is not used.
    workbench->add_option("name", options->name,
                          "Engine name (exact, else the first four characters)");
    add_data(workbench, options->data_path);
    add_figure_options(workbench, options->figures, true);
    return {workbench, [options] { return run_workbench_command(*options); }};
}

BatchCommand add_sensitivity(CLI::App* command) {
    auto options = std::make_shared<SensitivityOptions>();
    add_name(command, options->name);
    // Declared apart from add_angle because the angle is not required: the settings can also come
    // from --cutoffs.
    command->add_option("--angle", options->angle_text,
                        "Lifting-arm angle relative to mid gear, deg (-90 to 90)");
    // These come in addition to the angle, so the two options do not exclude each other. The check
    // refuses an empty list.
    command
        ->add_option("--cutoffs", options->cutoffs,
                     "Also at these forward-gear cut-offs, % (25,50,75) or full")
        ->check(not_empty("at least one cut-off"));
    add_full_gear_options(command, options->full_gear);
    add_data(command, options->data_path);
    add_figure_options(command, options->figures, false);
    add_gear_condition_options(command, options->condition, AxleRiseChoice::NONE);
    CLI::Option* csv = command->add_flag("--csv", options->csv,
                                         "Print CSV: a header, then one line per dimension");
    command->add_flag("--json", options->json, "Print one JSON object")->excludes(csv);
    return {command, [options] { return run_sensitivity_command(*options); }};
}

BatchCommand add_tolerance(CLI::App* command) {
    auto options = std::make_shared<ToleranceOptions>();
    add_name(command, options->name);
    add_angle(command, options->angle_text);
    command->add_option("--tolerance", options->tolerance_text,
                        "Plus or minus on every length, engine units (default " +
                            csv_number(TOLERANCE_DEFAULT) + ")");
    // Sets one dimension apart from the rest, which keep the value of --tolerance. The texts are
    // split at the equals sign by the command.
    command->add_option("--per-dimension", options->per_dimension,
                        "NAME=TOL: another tolerance for one dimension");
    add_pin_clearance_options(command, options->pins);
    // The help quotes the default from its constant. More samples steady the figures of the spread
    // at the cost of more calculations.
    command
        ->add_option("--samples", options->samples_text,
                     "Gears made (default " + std::to_string(TOLERANCE_DEFAULT_SAMPLES) + ")")
        ->type_name("INT");
    // The seed fixes the random numbers, and it has a default, so a run can be repeated without
    // naming one.
    command
        ->add_option("--seed", options->seed_text,
                     "Seed of the samples (default " + std::to_string(TOLERANCE_DEFAULT_SEED) + ")")
        ->type_name("INT");
    command->add_option("--distribution", options->distribution, "uniform (default) or normal");
    command->add_option("--threads", options->threads_text, "Threads (default: every core)")
        ->type_name("INT");
    add_data(command, options->data_path);
    add_figure_options(command, options->figures, false);
    add_gear_condition_options(command, options->condition, AxleRiseChoice::NONE);
    command->add_flag("--json", options->json, "Print one JSON object");
    return {command, [options] { return run_tolerance_command(*options); }};
}
BatchCommand add_check(CLI::App* check) {
    // The fields left empty have a meaning: without --range or --lead the range or the lead is not
    // taken from the command line, and whatever the sheet gave stands.
    auto options = std::make_shared<CheckOptions>();
    add_name(check, options->name);
    add_data(check, options->data_path);
    check->add_option("--range", options->range, "The reverser's range BACK:FORWARD, deg");
    check->add_option("--lead", options->lead_text, "The lead wanted, engine units");
    check->add_flag("--json", options->json, "Print one JSON object");
    add_figure_options(check, options->figures, true);
    add_threads(check, options->threads_text);
    return {check, [options] { return run_check_command(*options); }};
}

// The dimensions of a new engine come from a file of requirements, from options or from both, so
// the parser demands none of them; what is lacking is left to the command to find.
BatchCommand add_design(CLI::App* design) {
    auto options = std::make_shared<DesignOptions>();
    DesignOptions& o = *options;
    // A plain positional argument, because add_name describes the name of an engine that is
    // already stored.
    design->add_option("name", o.name, "The new engine's name")->required();
    design->add_option("--requirements", o.requirements_path,
                       "A JSON file of the requirements (the options win over it)");
    // One row of the table below. The text points at a string inside this run's options, so the
    // table is built anew in the call and cannot be static, unlike the one of the card figures.
    struct Field {
        const char* option;
        std::string* text;
        const char* help;
    };
    const Field fields[] = {
        {"--stroke", &o.stroke, "Piston stroke"},
        {"--connecting-rod", &o.connecting_rod, "Connecting rod, crank pin to crosshead pin"},
        {"--lap", &o.lap, "Steam lap"},
        {"--lead", &o.lead, "Lead wanted"},
        {"--port", &o.port, "Steam port width"},
        {"--travel", &o.travel, "Valve travel in full gear"},
        {"--full-gear-cutoff", &o.full_gear_cutoff, "Cut-off in full gear, % (or with --travel)"},
        {"--exhaust-lap", &o.exhaust_lap, "Exhaust lap (default 0)"},
        {"--admission", &o.admission, "inside (default) or outside"},
        {"--support", &o.support, "slot (default: die on the lifting arm) or suspension"},
        {"--valve-height", &o.valve_height, "Valve spindle above the cylinder centre line"},
        {"--link-x", &o.link_x, "Link pivot from the axle"},
        {"--inclination", &o.inclination, "Cylinder inclination, deg"},
        {"--offset", &o.offset, "Cylinder centre line from the axle centre"},
        {"--units", &o.units, "in or mm"},
        {"--range", &o.range,
         "The reverser's range BACK:FORWARD about which full gear is laid out"},
        {"--link-swing-limit", &o.link_swing_limit, "Largest link angle either way, deg"},
    };
    // The parser binds to the strings the rows point at, not to the rows, so the table may go when
    // this function returns while the options live on.
    for (const Field& f : fields)
        design->add_option(f.option, *f.text, f.help);
    // Kept so that --store can exclude it: the new engine goes either to a sheet or into the data
    // file, and not to both.
    CLI::Option* output = design->add_option("-o,--output", o.output_path, "The sheet to write")
                              ->check(non_empty_path());
    // Neither destination is required by the parser; it refuses just the two together.
    design->add_flag("--store", o.store, "Append the engine to the data file instead")
        ->excludes(output);
    add_data(design, o.data_path);
    add_threads(design, o.threads_text);
    return {design, [options] { return run_design_command(*options); }};
}

BatchCommand add_report(CLI::App* report) {
    auto options = std::make_shared<ReportOptions>();
    ReportOptions& o = *options;
    // The name is declared directly so that the help can mention a sheet and its fragment, and it
    // is required as in add_name.
    report->add_option("name", o.name, "Engine: a stored name or a sheet FILE.json[#NAME]")
        ->required();
    report->add_option("-o,--output", o.output_path, "PDF file to write")
        ->required()
        ->check(non_empty_path());
    report->add_option("--compare", o.compare_name,
                       "Another engine beside it: both figures and the difference, overlaid");
    report->add_option("--cutoffs", o.cutoffs,
                       "Cut-offs of the events in % of stroke and full (default 15,25,...,75)");
    report->add_option("--paper", o.paper, "A4 (default), letter or A3, portrait");
    // An extra part of the report, asked for by giving a value. There is no default to quote, as
    // an empty text means it was not asked for.
    report->add_option("--tolerance", o.tolerance,
                       "Also the spread of gears made within plus or minus this on every length");
    report->add_option("--author", o.author, "The PDF's author (default: the program)");
    // A creation date would make two files differ even when their contents agree; leaving it out
    // allows a comparison byte by byte.
    report->add_flag("--reproducible", o.reproducible,
                     "No creation date in the file, so that the same report is the same bytes");
    add_figure_options(report, o.figures, false);
    add_data(report, o.data_path);
    return {report, [options] { return run_report_command(*options); }};
}

} // namespace

// Refuses the empty text alone. Whether the file exists or can be written is not tested, so a good
// answer here does not replace the error handling of the command that opens it.
CLI::Validator non_empty_path() {
    // an empty description leaves the option's help as it was
    return CLI::Validator(
        [](std::string& path) {
            return path.empty() ? std::string("needs a file name, not an empty text")
                                : std::string();
        },
        "");
}

// Declares the commands and returns what each runs. The caller parses app first and then calls run
// of the command that was parsed; before that the run of an entry has nothing behind it. app must
// outlive the returned list, which holds pointers to its subcommands.
std::vector<BatchCommand> add_batch_commands(CLI::App& app) {
    struct Command {
        const char* name;
        const char* description; // as the program's help lists it
        // Builds the options of the command and returns what it runs. A plain function pointer is
        // enough, as the add functions capture nothing.
        BatchCommand (*add)(CLI::App* command);
    };
    // A new command needs its add function and one row here. The rows are declared in this order,
    // so it is also the order of the returned list.
    static const Command COMMANDS[] = {
        {"calc", "Calculate one engine at one lifting-arm angle", add_calc},
        {"sweep", "Calculate one engine over a range of lifting-arm angles", add_sweep},
        {"events", "Tabulate the valve events by notch and cylinder end, forward and back",
         add_events},
        {"wear", "The valve's worst-case envelope by notch with worn pins, and what costs most",
         add_wear},
        {"indicator",
         "Indicator cards by notch and cylinder end: work, mean effective pressure, steam, power",
         add_indicator},
        {"records", "List, export, import, delete or rename the stored engines", add_records},
        {"render", "Draw one screen for an engine and angle into a PNG picture", add_render},
        {"diagram", "Draw valve diagrams of several notches into a PNG, SVG or PDF picture",
         add_diagram},
        {"drawing", "Draw the gear to scale at one crank position into a PDF, SVG, PNG or DXF file",
         add_drawing},
        {"animate", "Write the animation screen over a revolution as an animated GIF", add_animate},
        {"tune", "Change chosen dimensions so that both cylinder ends get equal events", add_tune},
        {"workbench", "Change dimensions in a window and see every notch's events at once",
         add_workbench},
        {"check", "Judge the gear's layout by the designer's rules, and say what to change",
         add_check},
        {"design", "Lay out a first gear from the designer's requirements", add_design},
        {"sensitivity", "How much each event changes per unit change of each dimension",
         add_sensitivity},
        {"tolerance", "The spread of the events of gears made within tolerances (Monte Carlo)",
         add_tolerance},
        {"report", "Write the design report of an engine, or of two side by side, as one PDF",
         add_report},
    };
    // Every command is declared by its name and description, which the help lists; its options
    // are set up only once the parser has chosen it, so that a start builds one command's
    // options instead of every command's.
    std::vector<BatchCommand> commands;
    // Nothing in this loop calls an add function: it only stores the calls for later.
    for (const Command& entry : COMMANDS) {
        CLI::App* command = app.add_subcommand(entry.name, entry.description);
        // An empty place shared by the two lambdas below: the first fills it when the parser
        // reaches the command, and the second reads it when the command runs. It is shared because
        // both outlive this pass of the loop.
        auto chosen = std::make_shared<BatchCommand>();
        // CLI11 calls this when it has recognised the command's name and before it reads the
        // arguments after it, so options added here are known in time, and so are the nested
        // commands of records. The callback's number, the count of arguments left, is not needed.
        command->preparse_callback(
            [command, add = entry.add, chosen](std::size_t) { *chosen = add(command); });
        // The run goes through chosen instead of copying chosen->run, which is still empty at this
        // point and would stay so in the copy.
        commands.push_back({command, [chosen] { return chosen->run(); }});
    }
    return commands;
}
