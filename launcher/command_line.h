#pragma once
// Rebuilds the console's command line from the program's arguments.
#include <optional>
#include <string>
#include <vector>

namespace launcher {
// Joins UTF-8 arguments into one code page 932 line that the console splits back into the same
// tokens: an argument holding a blank, a tab or a quote is quoted so that it stays one token and
// cannot add options. An argument that code page 932 cannot represent is left out when the
// console ignores it (a value of -a or -e, or one that follows no option): leaving it out changes
// no option. nullopt, with the argument in badArg and its option ("-p" or "-h") in badOption,
// when it is a value the console uses.
std::optional<std::string> BuildCommandLine(const std::vector<std::string>& argsUtf8, std::string* badArg = nullptr,
                                            std::string* badOption = nullptr);
}  // namespace launcher
