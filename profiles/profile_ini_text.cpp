/*
 * Checks names and values against what one INI line can hold, and writes values so that they read
 * back unchanged.
 */
#include "profiles/profile_ini_text.h"

#include "platform/message_format.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace profile_ini {
namespace {

// '\n' is not listed because line breaks are rejected separately.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }
}  // namespace

bool IsStorableName(const std::string& name) {
  if (name.empty() || HasLineBreak(name) || name.find('=') != std::string::npos) return false;
  if (name.front() == '[' || name.front() == ';') return false;
  // An outer blank would be lost on reading, so " a" would read back as the key "a".
  return !IsBlank(name.front()) && !IsBlank(name.back());
}

bool IsStorableValue(const std::string& value) { return !HasLineBreak(value); }

std::string EncodeValue(const std::string& value) {
  if (value.empty()) return value;
  const bool outerBlank = IsBlank(value.front()) || IsBlank(value.back());
  // A value 'x' that has its own single quotes is written as "'x'", because reading would strip
  // the outer pair. A single quote character alone has size 1 and is written as it is.
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  return outerBlank || quoted ? "\"" + value + "\"" : value;
}

bool SetOrDelete(plat::IniFile& ini, const char* section, const char* key, const std::string& value) {
  // An empty value removes the key instead of writing an empty entry.
  if (value.empty()) {
    ini.DeleteKey(section, key);
    return true;
  }
  // A value with a line break writes nothing and returns false.
  return IsStorableValue(value) && ini.Set(section, key, EncodeValue(value));
}

std::string BadNameMessage(const std::string& name) {
  return plat::FormatMessage(plat::LoadString(IDS_BAD_NAME), {name});
}

std::string BadValueMessage() { return plat::LoadString(IDS_BAD_VALUE); }
}  // namespace profile_ini
