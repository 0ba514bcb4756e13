#ifndef VELMORA_SUPPORT_FILE_IO_H_
#define VELMORA_SUPPORT_FILE_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <string_view>

/// read(2), tried again when a signal interrupts it: the bytes read, 0 at
/// the end of the file, or -1 with errno set.
ssize_t readSome(int fd, char* into, std::size_t size);

/// Writes all of `bytes`, going on after short writes and interruptions.
/// Returns 0, or the errno of the write that failed (EIO for a write of
/// nothing, which would loop forever).
int writeAll(int fd, std::string_view bytes);

/// Whether two texts are equal but for the letter case of ASCII letters.
bool equalIgnoringCase(std::string_view a, std::string_view b);

#endif  // VELMORA_SUPPORT_FILE_IO_H_
