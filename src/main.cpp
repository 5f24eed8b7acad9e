// main.cpp: parses the command line and hands over to the interactive program or a command.
#include <CLI/CLI.hpp>

#include <csignal>

#include "commands/command_line.h"
#include "program/driver.h"

namespace {
// --headless, --keys and --shots, for the interactive program.
void add_interactive_options(CLI::App& app, InteractiveOptions& interactive) {
    CLI::Option* headless = app.add_flag("--headless", interactive.headless,
                                         "Run on the in-memory screen, keys from --keys");
    CLI::Option* keys = app.add_option("--keys", interactive.keys_path,
                                       "Key script for the headless run ('-' for stdin)")
                            ->check(non_empty_path());
    CLI::Option* shots =
        app.add_option("--shots", interactive.shots_dir, "Folder for the headless run's pictures")
            ->check(non_empty_path());
    headless->needs(keys);
    keys->needs(headless);
    shots->needs(headless);
}

// Parses the command line; false with the exit status after the parser's message.
// NOTE: the parser checks required options before it looks for unknown ones, so a misspelt
// "--angel 5" would be reported as a missing --angle: name what was not expected first.
bool parse_command_line(CLI::App& app, int argc, char** argv, int& status) {
    try {
        app.parse(argc, argv);
        return true;
    } catch (const CLI::RequiredError& missing) {
        std::vector<std::string> unexpected = app.remaining(true);
        status = unexpected.empty() ? app.exit(missing) : app.exit(CLI::ExtrasError(unexpected));
    } catch (const CLI::ParseError& error) {
        status = app.exit(error);
    }
    return false;
}
} // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write must fail with EFBIG, which every file operation reports
    // and recovers from, instead of the signal killing the program halfway through a write.
    std::signal(SIGXFSZ, SIG_IGN);

    CLI::App app{"valvegear: design and analysis of radial valve gear"};
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", std::string("valvegear ") + VALVEGEAR_VERSION);
    InteractiveOptions interactive;
    add_interactive_options(app, interactive);
    std::vector<BatchCommand> commands = add_batch_commands(app);

    int status = 0;
    if (!parse_command_line(app, argc, argv, status)) return status;
    for (const BatchCommand& command : commands)
        if (command.command->parsed()) return command.run();
    return run_interactive(interactive);
}
