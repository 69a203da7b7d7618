#pragma once
// A name of its own for a file that several runs may write into one folder (run logs, server
// logs): "<stem><extension>" while nothing has that name, else the first free of
// "<stem>_2<extension>", "<stem>_3<extension>", ... (up to _9999, the last one then). Local and
// share paths (over the connection its caller holds); a name that cannot be looked at counts as free.
#include <string>

namespace plat::fs {
std::string NumberedFreeName(const std::string& stem, const std::string& extension);
}  // namespace plat::fs
