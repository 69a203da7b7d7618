#pragma once
// The console library's string table: id -> text, UTF-8 in resources/string_table.cpp,
// returned here as code page 932.
#include <string>

namespace plat {
// CP932 text of a string id; empty when the id is unknown.
std::string LoadString(unsigned id);
// The same text as UTF-8 (for windows).
std::string LoadStringUtf8(unsigned id);
}  // namespace plat
