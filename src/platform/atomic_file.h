// platform/atomic_file.h: the one way a file is replaced: a copy written beside it, synced and
// renamed in, so that the file holds its old content or its new one at every instant.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

// How a replacement treats the file it replaces.
struct ReplaceOptions {
    int locked_fd = -1;            // the present file, open and locked by the caller: the path
                                   // must still name it, or nothing is written
    int* replacement_fd = nullptr; // when given, receives the new file open for update and
                                   // still locked, in place of closing it
    bool only_new = false;         // the file must not exist: one that another program made
                                   // is kept, and nothing is written
};

// Replaces the file that path names with size bytes:
// - a symbolic link is followed to its final target, which is replaced beside that target
//   (the link stays);
// - a path that is not a regular file (a device, a FIFO, a terminal) is written directly;
// - a directory, a file we may not write (EACCES) and a regular file with other hard links
//   are refused, never replaced;
// - the copy gets the old file's owner (as far as we may) and permission bits, or those of a
//   new file, is synced before the rename, and the folder after it;
// - a file that did not exist is created, and one that appears meanwhile is never replaced.
// The copy is hidden beside the target, named as replacement_copy_name gives, and holds an
// exclusive flock while its writer lives.
// On failure the file is untouched, no copy is left, and error holds "path: reason".
bool replace_file(const std::string& path, const void* bytes, size_t size,
                  const ReplaceOptions& options, std::string& error);
bool write_file_atomically(const std::string& path, const std::vector<unsigned char>& bytes,
                           std::string& error);

// The final target of path's symbolic links (path itself when it is no link; a target that
// does not exist yet is given as it would be created). False with "path: reason" for a loop.
bool final_target(const std::string& path, std::string& target, std::string& error);

// The name of a copy of the file named base: ".<base>.vg-copy-<token>-<mark>", the mark being
// a check over base and token that only this writer computes, so that no file a user names,
// copies or exports is ever taken for one.
std::string replacement_copy_name(const std::string& base, const std::string& token);
// True when name is a copy of base as replacement_copy_name makes it, its mark checked.
bool is_replacement_copy(const std::string& base, const std::string& name);

// Removes the copies of target (is_replacement_copy) that no live writer holds: those left by
// a writer that was killed before its rename; nothing else, not even a file of a like name.
// Call it holding the lock that writers of target take, so that no copy is being made
// meanwhile. Returns how many were removed.
int remove_leftover_copies(const std::string& target);

// True when both paths exist and name the same file (device and inode, links followed).
bool same_file(const std::string& a, const std::string& b);

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string& path);
