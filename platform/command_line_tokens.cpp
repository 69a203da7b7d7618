/*
 * Splits a line on blanks and tabs outside quotes, dropping quote characters and empty tokens.
 */
#include "platform/command_line_tokens.h"

#include <cstring>

#include "platform/cp932.h"

namespace plat {
std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> tokens;
  if (line == nullptr) return tokens;
  const std::size_t size = std::strlen(line);
  std::string token;
  char quote = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = line[i];
    // A lead byte takes its trail byte along, so a trail byte equal to a quote or blank never acts
    // as one; a lead byte at the end is kept alone.
    if (cp932::IsLeadByte(static_cast<unsigned char>(c))) {
      token += c;
      if (i + 1 >= size) break;
      token += line[++i];
      continue;
    }
    if ((c == ' ' || c == '\t') && !quote) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else if (c == '"' || c == '\'') {
      if (!quote) {
        quote = c;
      } else if (quote == c) {
        quote = 0;
      } else {
        token += c;
      }
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}
}  // namespace plat
