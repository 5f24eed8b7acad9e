// bench/example_engines.h: the engines of examples/engines.json, by their place in the file,
// for the benchmarks. Reads the file at every call.
#pragma once

#include "core/state.h"
#include "core/tolerance.h"

// The engine with its name and dimensions.
EngineRecord example_record(int index);
// Its dimensions only.
DimensionSet example_dimensions(int index);

// The Mogul at 15 degrees, 10,000 gears within 0.002 (uniform, seed 1) on threads.
ToleranceProblem mogul_tolerance_problem(int threads);
