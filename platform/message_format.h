#pragma once
// FormatMessage-style inserts: "%1", "%1!d!", "%1!s!", "%2!1d!", "%%" and "%n".
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plat {
using MessageArg = std::variant<std::string, std::int64_t>;
// Replaces inserts %1..%99 by args (1-based). "!d!" and printf-like widths ("!1d!", "!5d!")
// format integers; "!s!" or a bare insert takes strings (an integer argument is printed in
// decimal). A missing argument leaves the insert empty.
std::string FormatMessage(std::string_view format, const std::vector<MessageArg>& args);
// printf into std::string.
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace plat
