#pragma once
// Splits a code page 932 command line into tokens, the one rule for the console's command line
// and for the stored command lines of scheduled tasks: blanks and tabs separate; a double or a
// single quote opens a quote that only the same character closes; quotes are dropped; empty
// tokens are dropped; double-byte characters stay whole.
#include <string>
#include <vector>

namespace plat {
// A null line counts as an empty one.
std::vector<std::string> SplitCommandLine(const char* line);
}  // namespace plat
