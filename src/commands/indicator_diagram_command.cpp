// commands/indicator_diagram_command.cpp: the indicator cards of several notches as a picture
// (diagram --kind indicator). Needs the notches of the diagram command and the cards of
// core/notch_indicator.cpp; the page is drawn by the picture module.
#include <cmath>
#include <cstdio>
#include <memory>

#include "commands/command_support.h"
#include "commands/diagram_command.h"
#include "commands/picture_access.h"
#include "commands/picture_output.h"
#include "core/notch.h"
#include "records/sheet_file.h"

// The steam of the page in words: chest and back pressure and whether the steam is throttled.
std::string indicator_steam_words(const IndicatorSetup& setup, double rpm) {
    // The setup holds absolute pressures in pascals: the atmosphere comes off first, then the rest
    // is divided by the unit's size.
    double unit = setup.unit->pascals;
    char text[200];
    // snprintf cuts the text to the buffer's size and does not run past its end.
    std::snprintf(text, sizeof text, "Chest %.4g %s, back %.4g %s gauge; %s",
                  (setup.steam.chest - setup.atmosphere) / unit, setup.unit->name,
                  (setup.steam.back - setup.atmosphere) / unit, setup.unit->name,
                  setup.wire_drawing ? "throttled through the ports" : "ideal cards");
    // Copied out here because the buffer is used again for the speed.
    std::string words = text;
    // Ideal cards don't depend on the speed, so it is named only for throttled ones.
    if (setup.wire_drawing) {
        std::snprintf(text, sizeof text, " at %g rpm", rpm);
        words += text;
    }
    return words;
}

// One notch's cards as the page draws them, gauge pressures in the page's unit.
IndicatorDiagramNotch indicator_diagram_notch(const NotchIndicator& cards,
                                              const IndicatorSetup& setup,
                                              const std::string& label) {
    IndicatorDiagramNotch n;
    n.label = label;
    double unit = setup.unit->pascals;
    // Both ends go through the same steps, but each with its own clearance: at 0.1, a stroke
    // fraction of 0.35 is drawn at 25 %.
    for (int end : {HEAD_END, CRANK_END}) {
        const CardTrace& card = cards.cards[end];
        for (size_t k = 0; k < card.pressure.size(); ++k)
            n.cards[end].push_back({(card.stroke_fraction[k] - setup.cylinder.clearance[end]) * 100,
                                    (card.pressure[k] - setup.atmosphere) / unit});
        // No atmosphere is taken off here, since a mean effective pressure is a net pressure and
        // not an absolute one.
        n.mean_effective_pressure[end] = cards.ends[end].mean_effective_pressure / unit;
    }
    return n;
}

// Checks the file name and the typed options before loading the engine, and calculates notches
// only when all input is good. Returns 1 where no picture was written, and 3 where it was written
// but a notch had failures.
int run_indicator_diagram(const DiagramOptions& options) {
    if (!diagram_file_kind_known(options.output_path)) return 1;
    const PictureKind file = picture_kind_for_path(options.output_path);
    std::vector<double> values;
    if (!parse_diagram_notches(options, values)) return 1;
    NotchingLimits limits;
    // Read once before the sheet is loaded, so a bad typed option ends the run early; the second
    // reading below adds what the sheet has.
    if (!read_full_gear_options(options.full_gear, limits)) return 1;
    EngineSheet sheet;
    if (!load_engine_for_output(sheet, options.data_path, options.name, options.output_path))
        return 1;
    // the sheet's reverser and link slot where none was typed, as the other diagrams take them
    read_full_gear_options(sheet_full_gear_options(options.full_gear, sheet), limits);
    // Full gear is marked by a special value of either sign. It is looked for only when no angles
    // were typed, as an angle could happen to be the same number.
    for (double value : values)
        if (options.angles.empty() && std::fabs(value) == DIAGRAM_FULL_GEAR &&
            !full_gear_known(limits))
            return 1;
    const EngineRecord engine = sheet.engine;
    IndicatorSetup setup;
    double rpm;
    // Fills both the setup and the rpm, with the typed steam options over the sheet's, just as the
    // indicator command does.
    if (!read_indicator_options(options.steam, sheet,
                                sheet_figure_options(options.figures, sheet).units, setup, rpm))
        return 1;
    // Holds the run tables by unique_ptr; it has to outlive the loop below, which reads each
    // notch's run.
    std::vector<std::unique_ptr<RunTables>> runs;
    std::vector<DiagramNotch> notches;
    if (!calculate_diagram_notches(options, engine, cylinder_line_of(sheet), values, limits, runs,
                                   notches))
        return 1;

    IndicatorDiagram page;
    page.engine = engine.name;
    page.subtitle = indicator_steam_words(setup, rpm);
    page.pressure_unit = setup.unit->name;
    // Converted to gauge in the page's unit, like the card points, so that they share one scale.
    page.chest_pressure = (setup.steam.chest - setup.atmosphere) / setup.unit->pascals;
    page.back_pressure = (setup.steam.back - setup.atmosphere) / setup.unit->pascals;
    bool failed = false;
    for (const DiagramNotch& notch : notches) {
        // The line, the arm angle and the events all come from the notch's own run, so the cards
        // match what was calculated for it.
        NotchIndicator cards = indicate_notch(engine, notch.run->line, notch.run->lifting_arm_deg,
                                              notch.run->events, setup);
        page.notches.push_back(indicator_diagram_notch(cards, setup, notch.label));
        // A failed notch stays on the page; it only brings a warning and the exit status 3.
        if (!cards.traced || gear_run_failed(*notch.run)) {
            std::fprintf(stderr,
                         "warning: at %s deg a card could not be traced or positions "
                         "failed\n",
                         degrees_text(notch.run->lifting_arm_deg).c_str());
            failed = true;
        }
    }
    std::vector<unsigned char> bytes;
    std::string error;
    const PictureModule* pictures = picture_module(error);
    // Without the module the call is skipped: made is false and error holds the loader's message,
    // which write_picture_file prints.
    bool made = pictures && pictures->indicator_bytes(file, page, bytes, error);
    // A picture that could not be written gives 1, even when a notch had failed as well.
    if (!write_picture_file(options.output_path, made, bytes, error, "diagram")) return 1;
    return failed ? 3 : 0;
}
