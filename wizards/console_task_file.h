#pragma once
// The console task file: an INI file whose section [Console] names the profiles of one console
// by their kind ("ServerProfile", "GeneralProfile", "DestributeProfile", "DatabaseProfile"),
// each value the profile's path in double quotes. Other sections are kept as they are.
#include <string>
#include <utility>
#include <vector>

namespace console_task {
inline constexpr const char* kSection = "Console";

// The path that the task file names for a profile kind; "" when the file or the key is missing.
std::string ReadProfilePath(const std::string& taskFile, const std::string& kind);

// Replaces the whole section with one key per entry (kind, path), in order, and saves the file
// once through a temporary file and a rename: on false (last error set) the old file is left
// exactly as it was. A file that exists but cannot be read is not replaced.
bool WriteProfiles(const std::string& taskFile, const std::vector<std::pair<std::string, std::string>>& entries);
}  // namespace console_task
