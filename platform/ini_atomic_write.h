#pragma once
// Whole-file replacement that never leaves half a file: the bytes go to a temporary file in the
// same folder, are flushed to disk, and the temporary file is renamed over the target.
#include <string>
#include <sys/types.h>

namespace plat::detail {
// osPath is an operating-system (UTF-8) path. A new file gets newMode (less the umask); an
// existing one keeps its mode. A target that is not writable is refused (ERROR_ACCESS_DENIED),
// a missing folder gives ERROR_PATH_NOT_FOUND. False with the last error set on failure; the
// old file is then unchanged.
// Writes all size bytes to fd, going on after interrupted writes; false on an error.
bool WriteAll(int fd, const void* data, std::size_t size);
bool AtomicWriteFile(const std::string& osPath, const std::string& bytes, mode_t newMode = 0666);
}  // namespace plat::detail
