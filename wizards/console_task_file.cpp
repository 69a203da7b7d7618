/*
 * Reads and rewrites the task file's kSection entries, each naming a path per kind. Writing loads
 * the whole file, replaces only that section and saves it, so other sections survive.
 */
#include "wizards/console_task_file.h"

#include <sys/stat.h>

#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/private_profile.h"

namespace console_task {

std::string ReadProfilePath(const std::string& taskFile, const std::string& kind) {
  if (taskFile.empty()) return std::string();
  return plat::GetPrivateProfileString(kSection, kind, "", taskFile);
}

bool WriteProfiles(const std::string& taskFile, const std::vector<std::pair<std::string, std::string>>& entries) {
  if (taskFile.empty()) {
    plat::SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  plat::IniFile ini;
  if (!ini.Load(taskFile)) {
    // Only a file that is not there yet may start empty; anything else would lose its sections.
    const auto native = plat::cp932::ToUtf8(taskFile);
    struct stat st {};
    // A failed load goes on, with an empty file, only when stat reports ENOENT; otherwise the last
    // error is set and nothing is written.
    if (!native || ::stat(native->c_str(), &st) == 0 || errno != ENOENT) {
      plat::SetLastError(native ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
      return false;
    }
  }
  // Deleting first drops kinds absent from entries; each path is then stored quoted.
  ini.DeleteSection(kSection);
  for (const auto& [kind, path] : entries) {
    if (!ini.Set(kSection, kind, "\"" + path + "\"")) {
      plat::SetLastError(ERROR_INVALID_DATA);
      return false;
    }
  }
  return ini.Save(taskFile);
}

}  // namespace console_task
