// platform/write_loop.h: the one loop that writes every byte, by write(2) or by pwrite(2):
// an interrupted call is made again, a short one goes on from where it stopped.
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>

// Writes size bytes by calls of write_some(from, count, done), which writes up to count bytes
// from from, done bytes having been written already, and returns what write(2) would. False
// with errno set when a call fails, EIO when one writes nothing.
template <typename WriteSome>
bool write_every_byte(const void* bytes, size_t size, WriteSome write_some) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = write_some(static_cast<const char*>(bytes) + done, size - done, done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
