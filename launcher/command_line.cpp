#include "launcher/command_line.h"

#include "platform/cp932.h"

namespace launcher {
namespace {
// Quotes one token: double quotes around everything but double quotes themselves, which go
// inside single quotes ("a b"'"'"c" is the token a b"c).
std::string QuoteToken(const std::string& cp) {
  bool needs = false;
  for (std::size_t i = 0; i < cp.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(cp[i]);
    if (plat::cp932::IsLeadByte(c)) {
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '"' || c == '\'') needs = true;
  }
  if (!needs) return cp;
  std::string out;
  bool inDouble = false;
  for (std::size_t i = 0; i < cp.size(); ++i) {
    char c = cp[i];
    bool lead = plat::cp932::IsLeadByte(static_cast<unsigned char>(c));
    if (!lead && c == '"') {
      if (inDouble) out += '"';
      inDouble = false;
      out += "'\"'";
      continue;
    }
    if (!inDouble) out += '"';
    inDouble = true;
    out += c;
    if (lead && i + 1 < cp.size()) out += cp[++i];
  }
  if (inDouble) out += '"';
  return out;
}
}  // namespace

std::optional<std::string> BuildCommandLine(const std::vector<std::string>& argsUtf8, std::string* badArg) {
  std::string line;
  for (const std::string& arg : argsUtf8) {
    auto cp = plat::cp932::FromUtf8(arg);
    if (!cp) {
      if (badArg) *badArg = arg;
      return std::nullopt;
    }
    if (cp->empty()) continue;  // an empty token would be dropped by the console anyway
    if (!line.empty()) line += ' ';
    line += QuoteToken(*cp);
  }
  return line;
}
}  // namespace launcher
