#pragma once
// Separators in code page 932 paths: '\' and '/' count only as whole characters (the trail byte
// 0x5C of a double-byte character is no separator).
#include <string>
#include <string_view>
#include <vector>

namespace plat::path {
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
// Byte offset of the last whole-character '\' or '/'; npos when there is none.
std::size_t LastSeparator(std::string_view path);
// True when the last character of path is '\' or '/'.
bool EndsWithSeparator(std::string_view path);
// The parts between separators, empty parts dropped.
std::vector<std::string> SplitComponents(std::string_view path);
// A path without a folder of its own (CP932) made absolute against folder, or against the current
// folder when folder is empty or relative itself. Absolute local paths, share paths and "" stay
// as they are; "." and ".." are resolved in local paths.
std::string MakeAbsolute(const std::string& path, const std::string& folder);
}  // namespace plat::path
