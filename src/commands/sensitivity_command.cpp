// commands/sensitivity_command.cpp: the derivatives of the events by dimension, printed.
// Needs compute_sensitivity of core/sensitivity.cpp.
#include "commands/sensitivity_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "commands/command_support.h"
#include "commands/text_table.h"
#include "core/angles.h"
#include "core/parallel.h"
#include "core/sensitivity.h"

namespace {
constexpr int NAME_WIDTH = 30;
constexpr int COLUMN_WIDTH = 10;
const char* const COLUMNS[END_FIGURE_COUNT] = {"adm.",   "cut-off", "exhaust",
                                               "compr.", "lead",    "max open"};

// The figures of one setting in the order of the followed figures.
void setting_values(const CalculatedSetting& figures, double values[FOLLOWED_FIGURE_COUNT]) {
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f)
        values[f] = followed_figure(figures, f);
}

bool any_disagreement(const SensitivityResult& r) {
    for (const DimensionSensitivity& s : r.dimensions)
        if (!s.agrees) return true;
    return false;
}

bool any_missing(const SensitivityResult& r) {
    for (const DimensionSensitivity& s : r.dimensions)
        for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f)
            if (std::isnan(s.derivative[f]) && !std::isnan(followed_figure(r.nominal, f)))
                return true;
    return false;
}

// [SECTION] Text table

std::string figure_cells(const double values[FOLLOWED_FIGURE_COUNT]) {
    std::string cells;
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f)
        cells += table_cell(values[f], COLUMN_WIDTH, 4);
    return cells;
}

void print_heading(const char* engine, const SensitivityResult& r, double stroke) {
    std::printf("  ENGINE: %s\n", engine);
    std::printf("  Lifting arm at %g deg relative to mid gear: the change of each figure per unit "
                "change of each dimension\n",
                r.angle_deg);
    std::printf("  Events in %% of stroke, lead and maximum opening in the engine's units; per "
                "engine unit of the dimension, per degree of link_backset_angle\n");
    std::printf("  Central differences with a step of %g of the stroke (%.6g) and %.6g deg, "
                "checked at a step %g times smaller\n",
                SENSITIVITY_STEP, SENSITIVITY_STEP * std::fabs(stroke),
                degrees_by_pi(SENSITIVITY_ANGLE_STEP), SENSITIVITY_CHECK_RATIO);
    std::printf("%*s%s%s\n", NAME_WIDTH + COLUMN_WIDTH, "",
                group_title("head end", END_FIGURE_COUNT * COLUMN_WIDTH, 1).c_str(),
                group_title("crank end", END_FIGURE_COUNT * COLUMN_WIDTH, 1).c_str());
    std::printf("  %-*s%*s", NAME_WIDTH - 2, "dimension", COLUMN_WIDTH, "influence");
    for (int end = 0; end < 2; ++end)
        for (const char* column : COLUMNS)
            std::printf("%*s", COLUMN_WIDTH, column);
    std::printf("\n");
}

void print_table(const char* engine, const SensitivityResult& r, double stroke) {
    print_heading(engine, r, stroke);
    double drawn[FOLLOWED_FIGURE_COUNT];
    setting_values(r.nominal, drawn);
    std::printf("  %-*s%*s%s\n", NAME_WIDTH - 2, "(as drawn)", COLUMN_WIDTH, "",
                figure_cells(drawn).c_str());
    for (const DimensionSensitivity& s : r.dimensions) {
        std::string name = std::string(DIMENSION_NAMES[s.dimension]) + (s.agrees ? "" : " *");
        std::printf("  %-*s%s%s\n", NAME_WIDTH - 2, name.c_str(),
                    table_cell(s.influence, COLUMN_WIDTH, 4).c_str(),
                    figure_cells(s.derivative).c_str());
    }
    std::printf("  Influence: the largest change of the eight events, in %% of stroke per unit; "
                "admission_sign and radius_rod_support are switches, not varied\n");
    if (any_disagreement(r))
        std::printf("  * differs by more than %g %% from the check at the smaller step: an event "
                    "moves to the next crank position within the step, or a trial failed\n",
                    100 * SENSITIVITY_AGREEMENT);
}

// [SECTION] CSV

std::string csv_number(double value) {
    if (!std::isfinite(value)) return "";
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void print_csv_header() {
    std::string line = "lifting_arm_angle_deg,dimension,step,influence,agrees";
    for (const char* end : {"head_", "crank_"})
        for (const char* key : END_FIGURE_KEYS)
            line.append(",").append(end).append(key);
    std::printf("%s\n", line.c_str());
}

void print_csv(const SensitivityResult& r) {
    for (const DimensionSensitivity& s : r.dimensions) {
        std::string line = csv_number(r.angle_deg) + "," + DIMENSION_NAMES[s.dimension] + "," +
                           csv_number(s.step) + "," + csv_number(s.influence) +
                           (s.agrees ? ",1" : ",0");
        for (double d : s.derivative)
            line.append(",").append(csv_number(d));
        std::printf("%s\n", line.c_str());
    }
}

// [SECTION] JSON

nlohmann::ordered_json ends_json(const double values[FOLLOWED_FIGURE_COUNT]) {
    nlohmann::ordered_json out;
    for (int end = 0; end < 2; ++end) {
        nlohmann::ordered_json figures;
        for (int k = 0; k < END_FIGURE_COUNT; ++k)
            figures[END_FIGURE_KEYS[k]] = json_number(values[end * END_FIGURE_COUNT + k]);
        out[end == 0 ? "head_end" : "crank_end"] = figures;
    }
    return out;
}

nlohmann::ordered_json setting_json(const SensitivityResult& r) {
    nlohmann::ordered_json out;
    out["lifting_arm_angle_deg"] = r.angle_deg;
    out["failed"] = r.nominal.failed;
    double drawn[FOLLOWED_FIGURE_COUNT];
    setting_values(r.nominal, drawn);
    out["as_drawn"] = ends_json(drawn);
    out["dimensions"] = nlohmann::ordered_json::array();
    for (const DimensionSensitivity& s : r.dimensions) {
        nlohmann::ordered_json d;
        d["name"] = DIMENSION_NAMES[s.dimension];
        d["step"] = s.step;
        d["influence"] = json_number(s.influence);
        d["agrees_with_check"] = s.agrees;
        d["per_unit"] = ends_json(s.derivative);
        d["check_per_unit"] = ends_json(s.check);
        out["dimensions"].push_back(d);
    }
    return out;
}

void print_json(const char* engine, const SensitivityResult& r) {
    nlohmann::ordered_json out;
    out["engine"] = engine;
    out["step_of_stroke"] = SENSITIVITY_STEP;
    out["angle_step_deg"] = degrees_by_pi(SENSITIVITY_ANGLE_STEP);
    out["check_ratio"] = SENSITIVITY_CHECK_RATIO;
    out["settings"] = nlohmann::ordered_json::array({setting_json(r)});
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}
} // namespace

int run_sensitivity_command(const SensitivityOptions& options) {
    double angle;
    if (!parse_angle("--angle", options.angle_text, angle)) return 1;
    EngineRecord engine{};
    if (!load_engine_read_only(engine, options.data_path, options.name)) return 1;

    SensitivityResult r = compute_sensitivity(engine.dimensions, angle, available_cores());
    if (options.json)
        print_json(engine.name, r);
    else if (options.csv) {
        print_csv_header();
        print_csv(r);
    } else
        print_table(engine.name, r, engine.dimensions.stroke);
    std::fflush(stdout);
    if (r.nominal.failed) {
        std::fprintf(stderr,
                     "warning: the linkage as drawn cannot be placed at some crank "
                     "positions at %g deg; calc at this angle names them\n",
                     angle);
        return 3;
    }
    if (any_missing(r)) {
        std::fprintf(stderr, "warning: some derivatives could not be taken (none): the linkage "
                             "cannot be placed a step away from the drawing\n");
        return 3;
    }
    return 0;
}
