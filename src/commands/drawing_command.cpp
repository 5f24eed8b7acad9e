// commands/drawing_command.cpp: calculates the engine at one lifting-arm angle and writes the
// scale drawing of one crank position, drawn by the picture module. Reads the data file only.
#include "commands/drawing_command.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "commands/command_support.h"
#include "commands/picture_access.h"
#include "commands/picture_output.h"
#include "core/plausibility.h"
#include "records/sheet_file.h"

namespace {
// Reads the options into a plan, calculates the run for the one angle, and turns both into a
// request for the picture module, whose bytes are then written to the output file. Options are
// checked before the data file is opened, so a bad one costs no calculation. Failed positions give
// warnings and status 3 after the drawing is written; other failures return 1.
TitleBlock title_of(const RunTables& run, const DrawingOptions& options, const FigureUnits& units,
                    int position) {
    TitleBlock title;
    title.engine = run.engine.name;
    title.lifting_arm = degrees_text(run.lifting_arm_deg) + " deg from mid gear";
    // The sign becomes a word: -12 reads as 12 deg above the horizontal, zero as below.
    title.mid_gear = degrees_text(std::fabs(run.mid_gear_deg)) + " deg " +
                     (run.mid_gear_deg < 0 ? "above" : "below") + " the horizontal";
    // Positions are two degrees of crank apart: position 45 is crank angle 90.
    title.position =
        std::to_string(position) + " of 180 (crank angle " + std::to_string(2 * position) + " deg)";
    title.scale = options.scale_text;
    title.units = options.figures.units.empty() ? "engine units, drawn as mm" : units.long_name;
    return title;
}

// DXF's own unit codes: 1 for inches, 4 for millimetres, 0 for a drawing without units.
int dxf_units(const std::string& units) {
    return units == "in" ? 1 : units == "mm" ? 4 : 0;
}

bool warn_failures(const RunTables& run) {
    for (const std::string& line : run.failure_lines)
        std::fprintf(stderr, "warning: %s\n", line.c_str());
    return !run.failure_lines.empty();
}
} // namespace

bool parse_scale(const std::string& text, double& scale) {
    size_t colon = text.find(':');
    double paper, engine;
    if (colon == std::string::npos || !parse_decimal(text.substr(0, colon), paper) ||
        !parse_decimal(text.substr(colon + 1), engine) || !(paper > 0) || !(engine > 0) ||
        !std::isfinite(paper) || !std::isfinite(engine))
        return false;
    scale = paper / engine;
    return scale >= MIN_DRAWING_SCALE && scale <= MAX_DRAWING_SCALE;
}

namespace {
// What the options ask for, read and checked.
struct DrawingPlan {
    PictureKind kind;
    int position;
    double scale; // paper to engine
    FigureUnits units;
};

// Reads the options that need no data file; prints the error and returns false.
bool read_plan(const DrawingOptions& options, DrawingPlan& plan) {
    plan.kind = picture_kind_for_path(options.output_path);
    if (plan.kind == PictureKind::NONE || plan.kind == PictureKind::GIF) {
        std::fprintf(stderr,
                     "valvegear: the drawing file '%s' must end in .pdf, .svg, .png or .dxf\n",
                     options.output_path.c_str());
        return false;
    }
    if (!parse_whole_number(options.position_text, plan.position) || plan.position < 0 ||
        plan.position >= POSITION_COUNT) {
        std::fprintf(stderr,
                     "valvegear: --position takes a crank position from 0 to 179, not '%s'\n",
                     options.position_text.c_str());
        return false;
    }
    if (!parse_scale(options.scale_text, plan.scale)) {
        std::fprintf(stderr,
                     "valvegear: '%s' is not a scale such as 1:1, 1:10 or 2:1, from 1:%g to "
                     "%g:1\n",
                     options.scale_text.c_str(), 1 / MIN_DRAWING_SCALE, MAX_DRAWING_SCALE);
        return false;
    }
    CheckLimits limits;
    return read_figure_options(options.figures, plan.units, limits);
}

// A drawing at a scale other than 1:1 is true to size only when the engine's unit is known:
// an inch engine taken for millimetres would come out 25.4 times too small. Says so.
bool scale_has_units(const DrawingOptions& options, const DrawingPlan& plan) {
    if (plan.kind == PictureKind::DXF || plan.scale == 1 || !options.figures.units.empty())
        return true;
    std::fprintf(stderr,
                 "valvegear: --scale %s needs the unit of the engine's lengths: give --units in "
                 "or mm (or units in the engine's sheet); nothing drawn\n",
                 options.scale_text.c_str());
    return false;
}

// The drawing as the bytes of its file, by its kind.
bool drawing_bytes(const RunTables& run, const DrawingOptions& options, const DrawingPlan& plan,
                   std::vector<unsigned char>& bytes, std::string& error) {
    const PictureModule* pictures = picture_module(error);
    if (!pictures) return false;
    DrawingRequest request{
        plan.kind, plan.position, options.paths,
        plan.scale * (options.figures.units == "in" ? 25.4 : 1), dxf_units(options.figures.units),
        title_of(run, options, plan.units, plan.position),
        // a thousandth of an inch, a hundredth of a millimetre
        options.figures.units == "in" ? 3 : 2, plan.kind == PictureKind::PNG && plan.scale == 1};
    return pictures->drawing_bytes(run, request, bytes, error);
}
} // namespace

int run_drawing_command(const DrawingOptions& typed) {
    DrawingPlan plan{};
    if (!read_plan(typed, plan)) return 1;
    double angle;
    if (!parse_angle("--angle", typed.angle_text, angle)) return 1;
    EngineSheet sheet;
    if (!load_engine_for_output(sheet, typed.data_path, typed.name, typed.output_path)) return 1;
    DrawingOptions options = typed;
    options.figures = sheet_figure_options(typed.figures, sheet);
    read_plan(options, plan);
    if (!scale_has_units(options, plan)) return 1;
    const EngineRecord engine = sheet.engine;

    // an engine whose lengths are absurd is drawn only with a word, and ends with status 3
    std::vector<CheckFinding> findings;
    check_dimensions(engine.dimensions, findings);
    bool absurd = false;
    for (const CheckFinding& f : findings)
        if (f.kind == CHECK_ABSURD_LENGTH) {
            std::fprintf(stderr, "warning: %s\n", finding_text(f).c_str());
            absurd = true;
        }
    auto run = std::make_unique<RunTables>();
    calculate_run_tables(engine, angle, *run, cylinder_line_of(sheet));
    std::vector<unsigned char> bytes;
    std::string error;
    bool made = drawing_bytes(*run, options, plan, bytes, error);
    if (!write_picture_file(options.output_path, made, bytes, error, "drawing")) return 1;
    return warn_failures(*run) || absurd ? 3 : 0;
}
