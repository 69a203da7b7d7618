/*
 * Separator handling for code page 932 paths, where every scan goes by whole characters through
 * the cp932 helpers. This keeps a trail byte equal to '\' or '/' from being taken for a separator.
 * MakeAbsolute joins a relative path to a folder, or to the current directory, and tidies the
 * result only on a plain local path.
 */
#include "platform/path_text.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "platform/cp932.h"

namespace plat::path {
std::size_t LastSeparator(std::string_view path) {
  const std::size_t back = cp932::ReverseFind(path, '\\');
  const std::size_t slash = cp932::ReverseFind(path, '/');
  // The later separator wins: in "a\b/c" the backslash is at 1 and the slash at 3, so the result
  // is 3.
  if (back == std::string_view::npos) return slash;
  if (slash == std::string_view::npos) return back;
  return std::max(back, slash);
}

bool EndsWithSeparator(std::string_view path) {
  const std::size_t last = cp932::LastCharPos(path);
  // The check last + 1 == path.size() requires the last character to be one byte, so a double-byte
  // character ending in byte 0x5C does not count.
  return last != std::string_view::npos && last + 1 == path.size() && IsSeparator(path[last]);
}

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (std::size_t i = 0; i < path.size(); i += cp932::CharLen(path, i)) {
    const std::size_t len = cp932::CharLen(path, i);
    if (len == 1 && IsSeparator(path[i])) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.append(path.substr(i, len));
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::string MakeAbsolute(const std::string& path, const std::string& folder) {
  auto absolute = [](const std::string& p) { return !p.empty() && IsSeparator(p[0]); };
  if (path.empty() || absolute(path)) return path;
  std::string base = folder;
  if (!absolute(base)) {
    char cwd[PATH_MAX];
    const auto current = ::getcwd(cwd, sizeof cwd) ? cp932::FromUtf8(cwd) : std::nullopt;
    if (!current) return path;
    base = base.empty() ? *current : *current + "/" + base;
  }
  // Local paths with '/' only are tidied ("." and ".." resolved); others are joined as they are.
  const auto baseUtf8 = cp932::ToUtf8(base), pathUtf8 = cp932::ToUtf8(path);
  // Tidying needs both parts to convert to UTF-8 and to hold no backslash. A base whose second
  // byte is '/', as in a "//" share prefix, is joined untouched.
  if (baseUtf8 && pathUtf8 && (base + path).find('\\') == std::string::npos && (base.size() < 2 || base[1] != '/')) {
    if (auto tidy = cp932::FromUtf8((std::filesystem::path(*baseUtf8) / *pathUtf8).lexically_normal().string()))
      return *tidy;
  }
  return base + (EndsWithSeparator(base) ? "" : "/") + path;
}

}  // namespace plat::path
