/*
 * Picks the first unused numbered file name by probing with GetFileAttributes, and leaves the
 * caller's last error as it was before the call.
 */
#include "platform/numbered_file_name.h"

#include "platform/file_system.h"
#include "platform/last_error.h"

namespace plat::fs {

std::string NumberedFreeName(const std::string& stem, const std::string& extension) {
  // The probes overwrite the last error, so it is saved here and put back before returning.
  const DWORD keep = GetLastError();
  std::string path = stem + extension;
  // The loop stops on the first name that is not there or once n reaches 10000, so
  // "<stem>_9999<extension>" is given even when it exists.
  for (int n = 2; GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES && n < 10000; ++n)
    path = stem + "_" + std::to_string(n) + extension;
  SetLastError(keep);
  return path;
}

}  // namespace plat::fs
