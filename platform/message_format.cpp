// FormatMessage-style inserts and printf into std::string.
#include "platform/message_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace plat {
namespace {

std::string VPrintf(const char* format, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  char buf[256];
  int n = std::vsnprintf(buf, sizeof buf, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, n);
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, ap);
  out.resize(n);
  return out;
}

// A parsed "!...!" insert format: printf flags, width and precision, and the conversion.
struct InsertSpec {
  std::string flagsWidth;  // e.g. "-5", "08", ".3"; only characters of "-+ #0123456789."
  char conversion = 's';
  bool wide = false;  // I64, ll: the value is used with 64 bits even when unsigned
};

// Parses the text between the two '!'. Returns false for forms this formatter does not know.
bool ParseSpec(std::string_view text, InsertSpec& spec) {
  std::size_t i = 0;
  while (i < text.size() && std::strchr("-+ #0", text[i]) && text[i] != '\0') ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  }
  spec.flagsWidth.assign(text.substr(0, i));
  std::string_view rest = text.substr(i);
  // Size prefixes: values are 64-bit here anyway; I64 and ll keep unsigned values 64-bit.
  for (std::string_view prefix : {"I64", "I32", "ll", "hh", "h", "l", "w"}) {
    if (rest.substr(0, prefix.size()) == prefix) {
      spec.wide = prefix == "I64" || prefix == "ll";
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  if (rest.size() != 1 || !std::strchr("diuxXocsS", rest[0])) return false;
  spec.conversion = rest[0] == 'S' ? 's' : rest[0];
  return true;
}

std::string FormatString(const InsertSpec& spec, const std::string& value) {
  std::string fmt = "%" + spec.flagsWidth + "s";
  return StringPrintf(fmt.c_str(), value.c_str());
}

std::string FormatInteger(const InsertSpec& spec, std::int64_t value) {
  switch (spec.conversion) {
    case 'd':
    case 'i':
      return StringPrintf(("%" + spec.flagsWidth + "lld").c_str(), static_cast<long long>(value));
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
      // A negative 32-bit value prints as its 32-bit unsigned form, as a DWORD would.
      unsigned long long u = static_cast<unsigned long long>(value);
      if (value < 0 && !spec.wide && value >= INT32_MIN) u = static_cast<std::uint32_t>(value);
      std::string fmt = "%" + spec.flagsWidth + "ll" + spec.conversion;
      return StringPrintf(fmt.c_str(), u);
    }
    case 'c':
      return StringPrintf(("%" + spec.flagsWidth + "c").c_str(), static_cast<int>(static_cast<unsigned char>(value)));
    default:
      return FormatString(spec, std::to_string(value));
  }
}

std::string FormatInsert(const InsertSpec& spec, const MessageArg& arg) {
  if (const auto* s = std::get_if<std::string>(&arg)) {
    if (spec.conversion == 's') return FormatString(spec, *s);
    return *s;  // a text handed to a numeric insert is shown as it is
  }
  return FormatInteger(spec, std::get<std::int64_t>(arg));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatMessage(std::string_view format, const std::vector<MessageArg>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  std::size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      ++i;
      continue;
    }
    char next = format[i + 1];
    i += 2;
    if (next == '0') break;  // "%0" ends the message
    if (next >= '1' && next <= '9') {
      // Insert number: one or two digits.
      std::size_t index = static_cast<std::size_t>(next - '0');
      if (i < format.size() && IsDigit(format[i])) index = index * 10 + (format[i++] - '0');
      InsertSpec spec;
      if (i < format.size() && format[i] == '!') {
        std::size_t close = format.find('!', i + 1);
        InsertSpec parsed;
        if (close != std::string_view::npos && ParseSpec(format.substr(i + 1, close - i - 1), parsed)) {
          spec = parsed;
          i = close + 1;
        }
      }
      if (index <= args.size()) out += FormatInsert(spec, args[index - 1]);
      continue;
    }
    switch (next) {
      case 'n': out += "\r\n"; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += ' '; break;
      default: out += next; break;  // "%%", "%.", "%!", "% " and any other: the character itself
    }
  }
  return out;
}

std::string StringPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string out = VPrintf(format, ap);
  va_end(ap);
  return out;
}

}  // namespace plat
