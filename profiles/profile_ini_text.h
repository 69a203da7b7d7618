#pragma once
// Names and values that an INI profile stores under a key of the user's choosing (directory
// ids, variables): which texts the file can hold unchanged, and how a value is written so that
// it reads back as it was.
#include <string>
#include <utility>
#include <vector>

#include "platform/private_profile.h"
#include "platform/win_types.h"

namespace profile_ini {

// A key name that reads back as the same key: not empty, no '=', no line break, no blank at
// either end, and not starting with '[' or ';' (a section header or a comment).
bool IsStorableName(const std::string& name);
// A value without a line break.
bool IsStorableValue(const std::string& value);
// The text written for a value: the value itself, or the value inside double quotes when
// reading would otherwise drop its outer blanks or its own surrounding quotes.
std::string EncodeValue(const std::string& value);

// Writes the encoded value, or deletes the key when the value is empty.
bool SetOrDelete(plat::IniFile& ini, const char* section, const char* key, const std::string& value);
// The section's keys replaced by the given pairs in their place in the file (at the end for a
// new section); the section goes when no pair is left. False when a name or a value cannot be
// stored.
template <class Range, class NameOf, class ValueOf>
bool RewriteSection(plat::IniFile& ini, const char* section, const Range& items, NameOf nameOf, ValueOf valueOf);

// The refusal of a name or value that the file cannot hold: the message text.
std::string BadNameMessage(const std::string& name);
std::string BadValueMessage();

}  // namespace profile_ini

template <class Range, class NameOf, class ValueOf>
bool profile_ini::RewriteSection(plat::IniFile& ini, const char* section, const Range& items, NameOf nameOf,
                                 ValueOf valueOf) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& item : items) {
    const std::string name = nameOf(item), value = valueOf(item);
    if (!IsStorableName(name) || !IsStorableValue(value)) return false;
    pairs.emplace_back(name, EncodeValue(value));
  }
  if (pairs.empty()) {
    ini.DeleteSection(section);
    return true;
  }
  ini.DeleteKeys(section);
  return ini.SetMany(section, pairs);
}
