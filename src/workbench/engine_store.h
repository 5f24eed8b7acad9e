// workbench/engine_store.h: the workbench's save: one engine into the data file through the
// record file's own store, as the interactive program stores it.
#pragma once

#include <string>

#include "core/state.h"

// Stores record under its name: over the first record of exactly that name, else at the end.
// A data file that is not there is made first. False with the reason, before anything is
// written, when the data file cannot take a store (not a regular file, not writable).
bool store_engine(const std::string& data_path, const EngineRecord& record, std::string& error);
