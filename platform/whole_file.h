#pragma once
// Reading a whole text file (profiles, task files, settings files) into memory.
#include <cstdint>
#include <string>

namespace plat {

// No profile, task file or settings file of the system comes near this; a larger file is refused
// rather than read into memory.
inline constexpr std::uint64_t kMaxTextFileBytes = 64ull * 1024 * 1024;

// Reads the regular file at an operating-system path (UTF-8). False with the last error set:
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it is missing, ERROR_ACCESS_DENIED when it
// cannot be read, ERROR_BAD_FILE_TYPE when it is no regular file (a folder; a named pipe or a
// device never holds up the open), ERROR_FILE_TOO_LARGE when it is larger than maxBytes.
bool ReadWholeFile(const std::string& osPath, std::string& out, std::uint64_t maxBytes = kMaxTextFileBytes);

}  // namespace plat
