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

std::optional<std::string> BuildCommandLine(const std::vector<std::string>& argsUtf8, std::string* badArg,
                                            std::string* badOption) {
  std::string line;
  // The option whose value the next token is, as the console walks its tokens ("" for none).
  std::string valueOf;
  for (const std::string& arg : argsUtf8) {
    auto cp = plat::cp932::FromUtf8(arg);
    if (!cp) {
      // The console uses the values of -p (the task file) and -h (the password) only.
      if (valueOf == "-p" || valueOf == "-h") {
        if (badArg) *badArg = arg;
        if (badOption) *badOption = valueOf;
        return std::nullopt;
      }
      valueOf.clear();
      continue;
    }
    if (cp->empty()) continue;  // an empty token would be dropped by the console anyway
    valueOf.clear();
    for (const char* option : {"-p", "-a", "-h", "-e"})
      if (plat::cp932::EqualsNoCase(*cp, option)) valueOf = option;
    if (!line.empty()) line += ' ';
    line += QuoteToken(*cp);
  }
  return line;
}
}  // namespace launcher
