// Test support for the record file: records laid out by hand, files, folders and forked children.
#pragma once

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// One record as stored: name_field padded with zeros to 30 bytes; dimension k is base + k/4,
// or zero throughout when base is 0. Doubles laid out by hand, little-endian.
Bytes fault_record(const std::string& name_field, double base);
// count records named "Engine 0000" onwards, dimension 0 of record k being k + 1.
Bytes numbered_records(int count);
Bytes join(std::initializer_list<Bytes> parts);

void put_file(const std::string& path, const Bytes& bytes);
Bytes get_file(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> folder_entries(const std::string& folder);

// Forks; the child changes into dir, sends standard output and error to log (when not empty)
// and runs body, then exits 0. Returns the wait status of the child.
int run_in_child(const std::string& dir, const std::string& log, void (*body)(void*),
                 void* context);
