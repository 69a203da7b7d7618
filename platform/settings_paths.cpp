/*
 * Works out the per-user settings, data and temporary folders from the XDG variables, HOME and
 * TMPDIR. It also maps bare settings file names into the settings folder. The settings and data
 * folders are created on each call.
 */
#include "platform/settings_paths.h"

#include <cstdlib>
#include <filesystem>

namespace plat {
namespace {
// An environment variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}
std::string Home() { return EnvOr("HOME", "/tmp"); }
std::string StripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

std::string SettingsDir() {
  std::string dir = StripSlash(EnvOr("XDG_CONFIG_HOME", Home() + "/.config")) + "/varnel";
  std::error_code ec;
  // Creation errors are swallowed, and the path is returned even when the folder could not be
  // made.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string DataDir() {
  std::string dir = StripSlash(EnvOr("XDG_DATA_HOME", Home() + "/.local/share")) + "/varnel";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string TempDir() { return StripSlash(EnvOr("TMPDIR", "/tmp")); }

std::string ResolveSettingsFile(const std::string& name) {
  // Either kind of slash marks a path; only a name without both is placed under SettingsDir().
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return name;
  return SettingsDir() + "/" + name;
}
}  // namespace plat
