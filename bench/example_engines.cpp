// bench/example_engines.cpp: reads an example engine from examples/engines.json.
// Needs nlohmann's JSON reader.
#include "example_engines.h"

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

// Parses the engines file afresh on each call and copies one engine into a zeroed record, on which
// the dimension set and the tolerance problem are built. The parse is costly, so callers make it
// before their timed loops. An absent key or an index past the end throws from the JSON library.
EngineRecord example_record(int index) {
    std::ifstream in(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/engines.json");
    nlohmann::json engine = nlohmann::json::parse(in).at("engines").at(static_cast<size_t>(index));
    EngineRecord record{};
    // Copies one character less than the limit, so a long name is cut and the zeroed record still
    // ends it.
    std::strncpy(record.name, engine.at("name").get<std::string>().c_str(), ENGINE_NAME_SIZE - 1);
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dimension(record.dimensions, k) =
            engine.at("dimensions").at(DIMENSIONS[k].name).get<double>();
    return record;
}

DimensionSet example_dimensions(int index) {
    return example_record(index).dimensions;
}

ToleranceProblem mogul_tolerance_problem(int threads) {
    ToleranceProblem p{};
    p.dimensions = example_dimensions(1);
    p.angle_deg = 15;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        p.tolerance[k] = dimension_is_switch(k) ? 0 : 0.002;
    p.distribution = ToleranceDistribution::UNIFORM;
    p.samples = 10000;
    p.seed = 1;
    p.threads = threads;
    return p;
}
