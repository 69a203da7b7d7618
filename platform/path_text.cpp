#include "platform/path_text.h"

#include <algorithm>

#include "platform/cp932.h"

namespace plat::path {
std::size_t LastSeparator(std::string_view path) {
  const std::size_t back = cp932::ReverseFind(path, '\\');
  const std::size_t slash = cp932::ReverseFind(path, '/');
  if (back == std::string_view::npos) return slash;
  if (slash == std::string_view::npos) return back;
  return std::max(back, slash);
}

bool EndsWithSeparator(std::string_view path) {
  const std::size_t last = cp932::LastCharPos(path);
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
}  // namespace plat::path
