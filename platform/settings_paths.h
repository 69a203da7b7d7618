#pragma once
// Where the system's files live on Linux (see docs/architecture.md).
#include <string>

namespace plat {
// $XDG_CONFIG_HOME/varnel (default ~/.config/varnel), without a trailing '/'. Created on demand.
std::string SettingsDir();
// $XDG_DATA_HOME/varnel (default ~/.local/share/varnel).
std::string DataDir();
// $TMPDIR, else /tmp, without a trailing '/'.
std::string TempDir();
// A file named without a folder ("vidiv.ini", "win.ini") resolves into SettingsDir();
// any other path is returned unchanged.
std::string ResolveSettingsFile(const std::string& name);
}  // namespace plat
