// main.cpp: parses the command line and hands over to the interactive program or a command.
#include <CLI/CLI.hpp>

#include <csignal>

#include "commands/calc_command.h"
#include "commands/records_command.h"
#include "commands/render_command.h"
#include "commands/sweep_command.h"
#include "commands/tune_command.h"
#include "program/driver.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write must fail with EFBIG, which every file operation reports
    // and recovers from, instead of the signal killing the program halfway through a write.
    std::signal(SIGXFSZ, SIG_IGN);

    CLI::App app{"valvegear: design and analysis of radial valve gear"};
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", std::string("valvegear ") + VALVEGEAR_VERSION);

    InteractiveOptions interactive;
    CLI::Option* headless =
        app.add_flag("--headless", interactive.headless, "Run on the in-memory screen, keys from --keys");
    CLI::Option* keys =
        app.add_option("--keys", interactive.keys_path, "Key script for the headless run ('-' for stdin)");
    CLI::Option* shots = app.add_option("--shots", interactive.shots_dir, "Folder for the headless run's pictures");
    headless->needs(keys);
    keys->needs(headless);
    shots->needs(headless);

    CalcOptions calc;
    CLI::App* calc_cmd = app.add_subcommand("calc", "Calculate one engine at one lifting-arm angle");
    calc_cmd->add_option("name", calc.name, "Engine name (the first four characters choose)")
        ->required();
    calc_cmd->add_option("--angle", calc.angle_text, "Lifting-arm angle relative to mid gear, deg")
        ->required();
    calc_cmd->add_option("--data", calc.data_path, "Engine data file (default tor_data.dat)");
    calc_cmd->add_flag("--json", calc.json, "Print the figures as one JSON object");

    SweepOptions sweep;
    CLI::App* sweep_cmd =
        app.add_subcommand("sweep", "Calculate one engine over a range of lifting-arm angles");
    sweep_cmd->add_option("name", sweep.name, "Engine name (the first four characters choose)")
        ->required();
    sweep_cmd->add_option("--from", sweep.from_text, "First lifting-arm angle relative to mid gear, deg")
        ->required();
    sweep_cmd->add_option("--to", sweep.to_text, "Last lifting-arm angle, deg (never passed)")->required();
    sweep_cmd->add_option("--step", sweep.step_text, "Degrees between settings (negative to go down)")
        ->required();
    sweep_cmd->add_option("--data", sweep.data_path, "Engine data file (default tor_data.dat)");
    CLI::Option* sweep_csv = sweep_cmd->add_flag("--csv", sweep.csv, "Print CSV: a header, then one line per setting");
    sweep_cmd->add_flag("--json", sweep.json, "Print one JSON object")->excludes(sweep_csv);
    sweep_cmd->add_option("--plot", sweep.plot_path, "Also draw cut-off and lead into FILE.svg or FILE.png");
    CLI::Option* sweep_compare = sweep_cmd->add_option(
        "--compare", sweep.compare_name, "Also draw this engine's curves on the plot, dashed");

    RecordsOptions records;
    CLI::App* records_cmd = app.add_subcommand("records", "List, export or import the stored engines");
    records_cmd->require_subcommand(1);
    CLI::App* list_cmd = records_cmd->add_subcommand("list", "List the stored engines with their record numbers");
    CLI::App* export_cmd = records_cmd->add_subcommand("export", "Write stored engines as JSON, in file order");
    export_cmd->add_option("names", records.names, "Engines to export (all when none is named)");
    export_cmd->add_option("-o,--output", records.output_path, "File to write instead of standard output");
    CLI::App* import_cmd =
        records_cmd->add_subcommand("import", "Add engines from JSON, replacing those of the same name");
    import_cmd->add_option("file", records.import_path, "JSON file of engines")->required();
    for (CLI::App* command : {list_cmd, export_cmd, import_cmd})
        command->add_option("--data", records.data_path, "Engine data file (default tor_data.dat)");

    RenderOptions render;
    CLI::App* render_cmd =
        app.add_subcommand("render", "Draw one screen for an engine and angle into a PNG picture");
    render_cmd->add_option("name", render.name, "Engine name (the first four characters choose)")
        ->required();
    render_cmd->add_option("--angle", render.angle_text, "Lifting-arm angle relative to mid gear, deg")
        ->required();
    render_cmd->add_option("--screen", render.screen, "summary, schematic or animation")->required();
    render_cmd->add_option("--position", render.position, "Crank position of the animation, 1 to 179");
    render_cmd->add_option("-o,--output", render.output_path, "PNG file to write")->required();
    render_cmd->add_option("--data", render.data_path, "Engine data file (default tor_data.dat)");

    TuneOptions tune;
    CLI::App* tune_cmd = app.add_subcommand(
        "tune", "Change chosen dimensions so that both cylinder ends get equal events");
    tune_cmd->add_option("name", tune.name, "Engine name (the first four characters choose)")->required();
    tune_cmd->add_option("--vary", tune.vary, "Dimensions to change, by name (DIM[,DIM...])")
        ->required()
        ->delimiter(',');
    tune_cmd->add_option("--from", tune.from_text, "First lifting-arm angle relative to mid gear, deg")
        ->required();
    tune_cmd->add_option("--to", tune.to_text, "Last lifting-arm angle, deg (never passed)")->required();
    tune_cmd->add_option("--step", tune.step_text, "Degrees between settings (negative to go down)")
        ->required();
    tune_cmd->add_option("--goal", tune.goal, "cutoff (default), lead, release or all");
    tune_cmd->add_option("--bounds", tune.bounds, "DIM=LO:HI (default: the value -10 % to +10 %)");
    CLI::Option* tune_store =
        tune_cmd->add_option("--store", tune.store_name, "Store the tuned engine under this new name");
    tune_cmd->add_option("--max-evaluations", tune.max_evaluations,
                         "Calculations of the whole range, at most (default 250)");
    tune_cmd->add_option("--data", tune.data_path, "Engine data file (default tor_data.dat)");
    tune_cmd->add_flag("--json", tune.json, "Print one JSON object");

    CLI11_PARSE(app, argc, argv);

    if (calc_cmd->parsed()) return run_calc_command(calc);
    if (render_cmd->parsed()) return run_render_command(render);
    if (sweep_cmd->parsed()) {
        sweep.compare = sweep_compare->count() > 0;
        return run_sweep_command(sweep);
    }
    if (tune_cmd->parsed()) {
        tune.store = tune_store->count() > 0;
        return run_tune_command(tune);
    }
    if (list_cmd->parsed()) return run_records_list(records);
    if (export_cmd->parsed()) return run_records_export(records);
    if (import_cmd->parsed()) return run_records_import(records);
    return run_interactive(interactive);
}
