#pragma once
// Rebuilds the console's command line from the program's arguments.
#include <optional>
#include <string>
#include <vector>

namespace launcher {
// Joins UTF-8 arguments into one code page 932 line that the console splits back into the same
// tokens: an argument holding a blank, a tab or a quote is quoted so that it stays one token and
// cannot add options. nullopt (with the offending argument in badArg) when an argument holds a
// character that code page 932 cannot represent.
std::optional<std::string> BuildCommandLine(const std::vector<std::string>& argsUtf8, std::string* badArg = nullptr);
}  // namespace launcher
