// fuzz/fuzz_support.h: what the fuzz targets share: the program's end turned into an exception
// that returns to the target's entry, a private working folder and quiet standard output.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Thrown by the end-program hook in place of exit; status is what the program would exit with.
struct ProgramEnded {
    int status;
};

// Installs the hook, makes a private working folder (on a memory file system when there is
// one, so the syncs of the record file cost nothing), changes into it and sends standard output
// to /dev/null unless VALVEGEAR_FUZZ_VERBOSE is set. Called from LLVMFuzzerInitialize with its
// arguments: relative corpus folders and file flags are made absolute first, and the crash
// files go to the folder the fuzzer was started in unless -artifact_prefix says otherwise.
// The working folder is removed when the process exits normally.
void start_fuzz_target(const char* target_name, int* argc, char*** argv);

// The working folder made by start_fuzz_target.
const std::string& fuzz_directory();

// Writes bytes to path in the working folder, replacing it.
void write_fuzz_file(const char* path, const unsigned char* data, size_t size);
// The whole content of path ("" and false when it cannot be read).
bool read_fuzz_file(const char* path, std::vector<unsigned char>& bytes);
// Removes path if it is there.
void remove_fuzz_file(const char* path);

// A broken promise: prints what and stops the process so the fuzzer keeps the input.
[[noreturn]] void fuzz_failure(const char* what);
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) fuzz_failure(#condition);                                                \
    } while (0)
