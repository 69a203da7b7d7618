/*
 * Converts fixed UTF-8 texts to code page 932; a text that cannot be converted becomes empty.
 */
#include "profiles/profile_ui.h"

#include "platform/cp932.h"

std::vector<std::string> Cp932Texts(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* text : utf8) out.push_back(plat::cp932::FromUtf8(text).value_or(std::string()));
  return out;
}
