// workbench/engine_store.h: the workbench's save: one engine into the data file as the
// interactive program stores it, under the writers' lock and in one replacement.
#pragma once

#include <string>

#include "core/state.h"

// Stores record under its name: over the first record of exactly that name, else at the end;
// the other records keep every stored byte, and a stray tail after them is left out. A data
// file that is not there is made. False with the reason, and nothing written, when the data
// file cannot take a store (not a regular file, not writable, held by another valvegear).
bool store_engine(const std::string& data_path, const EngineRecord& record, std::string& error);
