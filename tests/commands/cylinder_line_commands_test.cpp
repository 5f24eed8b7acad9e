// The line of stroke at every command: an inclined, offset engine's figures are its own in each
// command and the same as calc's at the same notch; an engine without a cylinder section gives
// what the stored engine gives, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/example_engines.h"
#include "support/run_program.h"

namespace {

const std::string INCLINED =
    std::string(VALVEGEAR_SOURCE_DIR) + "/examples/inclined_cylinders.json";

// The example sheet with its engine named name and the sections given removed.
void write_sheet(const std::string& path, const std::string& name,
                 std::initializer_list<const char*> removed) {
    nlohmann::ordered_json sheet = nlohmann::ordered_json::parse(read_file_bytes(INCLINED));
    auto& engine = sheet["engines"][0];
    engine["name"] = name;
    for (const char* key : removed)
        engine.erase(key);
    std::ofstream(path, std::ios::binary) << sheet.dump(2);
}

nlohmann::json json_of(const std::string& dir, const std::string& arguments) {
    ProgramRun run = run_valvegear(dir, arguments);
    EXPECT_EQ(run.status, 0) << arguments << "\n" << run.err;
    return nlohmann::json::parse(run.out, nullptr, false);
}

// A command's head-end cut-off at the lifting arm's 15 degrees, where its JSON says it.
struct CutOffAt15 {
    const char* arguments; // after the engine
    nlohmann::json::json_pointer where;
};

} // namespace

TEST(CylinderLineCommands, EachCommandGivesTheInclinedEnginesFiguresAsCalcDoes) {
    const std::string dir = examples_dir();
    write_sheet(dir + "/inclined.json", "Inclined", {});
    write_sheet(dir + "/level.json", "Level", {"cylinder"});
    const CutOffAt15 commands[] = {
        {"events --angles 15:15:1 --json", "/notches/0/head_end/cut_off"_json_pointer},
        {"sweep --from 15 --to 15 --step 1 --json", "/settings/0/head_end/cut_off"_json_pointer},
        {"sensitivity --angle 15 --json", "/settings/0/as_drawn/head_end/cut_off"_json_pointer},
        {"tolerance --angle 15 --samples 2 --json", "/head_end/cut_off/as_drawn"_json_pointer},
        {"tune --from 10 --to 15 --step 5 --max-evaluations 1 --vary link_backset_angle "
         "--goal cutoff-at-angle --json",
         "/settings/1/before/head_end/cut_off"_json_pointer},
        {"indicator --angle 15 --chest-pressure 200 --bore 20 --json",
         "/notches/0/head_end/cut_off"_json_pointer},
    };
    double calc[2];
    const char* sheets[2] = {"inclined.json", "level.json"};
    for (int k = 0; k < 2; ++k)
        calc[k] = json_of(dir, std::string("calc ") + sheets[k] +
                                   " --angle 15 --json")["head_end"]["cut_off"];
    // the inclined line moves the cut-off by a good part of a percent
    EXPECT_GT(std::fabs(calc[0] - calc[1]), 0.05);
    for (const CutOffAt15& c : commands)
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(std::string(c.arguments) + " on " + sheets[k]);
            const std::string command(c.arguments);
            const size_t space = command.find(' ');
            nlohmann::json out =
                json_of(dir, command.substr(0, space) + " " + sheets[k] + command.substr(space));
            ASSERT_TRUE(out.contains(c.where)) << out.dump().substr(0, 400);
            EXPECT_EQ(out[c.where].get<double>(), calc[k]);
        }

    // the notch search runs on the line: calc's cut-off at 12.5 degrees (between the scan's
    // steps, so that the search itself must find it) is found at 12.5 degrees
    nlohmann::json mean = json_of(dir, "calc inclined.json --angle 12.5 --json")["mean_cut_off"];
    char cut_off[40];
    std::snprintf(cut_off, sizeof cut_off, "%.12f", mean.get<double>());
    nlohmann::json found =
        json_of(dir, std::string("events inclined.json --cutoffs ") + cut_off + " --json");
    EXPECT_NEAR(found["notches"][0]["lifting_arm_angle_deg"].get<double>(), 12.5, 1e-6);

    // the layout rules measure the gear on its line: the lever's lean at mid-stroke moves
    auto lean = [&](const char* sheet) {
        ProgramRun run = run_valvegear(dir, std::string("check ") + sheet + " --json");
        const nlohmann::json out = nlohmann::json::parse(run.out, nullptr, false);
        for (const auto& rule : out["rules"])
            if (rule["rule"] == "lever_upright") return rule["value"].get<double>();
        return static_cast<double>(NAN);
    };
    EXPECT_GT(std::fabs(lean("inclined.json") - lean("level.json")), 0.1);
}

TEST(CylinderLineCommands, TheIndicatorsCardSpansTheTrueStrokeFromDeadCentreToDeadCentre) {
    // with the line offset the stroke is longer than twice the crank (by 0.008 % here): the
    // card's piston runs from 0 to 100 % of it, not short of one end and past the other. Position
    // 0 is the dead centre of inside admission's head end exactly; the other dead centre falls
    // between two positions, within 1e-3 % of the nearer
    const std::string dir = examples_dir();
    write_sheet(dir + "/inclined.json", "Inclined", {});
    nlohmann::json out = json_of(dir, "indicator inclined.json --angle 15 --chest-pressure 200 "
                                      "--wire-drawing none --json");
    for (const char* end : {"head_end", "crank_end"}) {
        SCOPED_TRACE(end);
        const bool head = end[0] == 'h';
        double least = 1e9, most = -1e9;
        for (const auto& point : out["notches"][0][end]["card"]) {
            least = std::min(least, point[0].get<double>());
            most = std::max(most, point[0].get<double>());
        }
        EXPECT_NEAR(least, 0, head ? 1e-9 : 1e-3);
        EXPECT_NEAR(most, 100, head ? 1e-3 : 1e-9);
    }
    // and the work is the mean effective pressure over the true stroke's swept volume: against
    // the level engine's (the same bore, a stroke of 28) as the true stroke against 28, that of
    // the dead centres sqrt(134^2 - 1.5^2) - sqrt(106^2 - 1.5^2) for the offset of 1.5
    write_sheet(dir + "/level.json", "Level", {});
    nlohmann::ordered_json level =
        nlohmann::ordered_json::parse(read_file_bytes(dir + "/level.json"));
    level["engines"][0]["cylinder"]["inclination_deg"] = 0.0;
    level["engines"][0]["cylinder"]["offset"] = 0.0;
    std::ofstream(dir + "/level.json", std::ios::binary) << level.dump(2);
    nlohmann::json flat = json_of(dir, "indicator level.json --angle 15 --chest-pressure 200 "
                                       "--wire-drawing none --json");
    auto swept = [](const nlohmann::json& end) {
        return end["work"].get<double>() / end["mean_effective_pressure"].get<double>();
    };
    const double stroke = std::sqrt(134.0 * 134 - 2.25) - std::sqrt(106.0 * 106 - 2.25);
    EXPECT_NEAR(swept(out["notches"][0]["head_end"]) / swept(flat["notches"][0]["head_end"]),
                stroke / 28, 1e-12);
}

TEST(CylinderLineCommands, AnEngineWithoutACylinderSectionGivesTheStoredEnginesBytes) {
    const std::string dir = examples_dir();
    write_sheet(dir + "/plain.json", "Atlantic",
                {"units", "cylinder", "reverser", "link", "limits", "valve"});
    const char* commands[] = {
        "calc %s --angle 15",
        "events %s --angles 10:15:5",
        "events %s --cutoffs 25,50",
        "sweep %s --from -10 --to 15 --step 5",
        "sensitivity %s --angle 15",
        "tolerance %s --angle 15 --samples 3",
        "tune %s --from 10 --to 15 --step 5 --max-evaluations 3 --vary link_backset_angle",
        "check %s",
        "diagram %s --kind oval --angles 15 -o oval.svg",
        "diagram %s --kind zeuner --cutoffs 25 -o zeuner.svg",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        std::string outputs[2];
        const char* engines[2] = {"Atlantic", "plain.json"};
        for (int k = 0; k < 2; ++k) {
            char text[200];
            std::snprintf(text, sizeof text, command, engines[k]);
            ProgramRun run = run_valvegear(dir, text);
            outputs[k] =
                run.out + read_file_bytes(dir + "/oval.svg") + read_file_bytes(dir + "/zeuner.svg");
            EXPECT_NE(run.status, 1) << run.err;
        }
        EXPECT_EQ(outputs[0], outputs[1]);
    }
}
