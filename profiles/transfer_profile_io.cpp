/*
 * Maps a transfer profile's INI sections to plain structs and back. Numbers are read with
 * ParseDecimal, so missing or bad text gives 0 rather than an error, while writers return false at
 * the first failed set. Entries are stored as File1, File2 and so on, each a '|'-joined value that
 * ParseEntry splits again. WriteEntries deletes the key after the last one, so ReadEntries stops
 * there. LoadForWrite fetches the existing document first, so writing some sections keeps the rest
 * of the file.
 */
#include "profiles/transfer_profile_io.h"

#include <sys/stat.h>

#include <climits>

#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/path_text.h"
#include "platform/settings_paths.h"

namespace transfer_profile {
namespace {
constexpr const char* kTransfer = "Transfer";
constexpr const char* kTransFiles = "TransFiles";
constexpr const char* kGeneric = "Generic";
constexpr const char* kLog = "Log";

// Any nonzero value is written as "1".
const char* OneZero(int on) { return on ? "1" : "0"; }
// [Generic] and [Log] values are decimal numbers; a missing key reads as 0.
int Decimal(const plat::IniFile& ini, const char* section, const char* key) {
  return ParseDecimal(ini.GetString(section, key));
}
// Any nonzero number turns a level on, for example "2" or "-1".
bool On(const plat::IniFile& ini, const char* key) { return Decimal(ini, kLog, key) != 0; }
}  // namespace

// The running value is capped at INT_MAX + 1, so long digit strings cannot overflow and
// "-2147483648" still reaches INT_MIN. A positive result is then clamped: "99999999999" gives
// INT_MAX, "-99999999999" gives INT_MIN and "12abc" gives 12.
int ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

// start may run one past the end, so the last segment is still seen; empty segments are dropped,
// so "a||b|" gives {"a", "b"}.
std::vector<std::string> SplitFields(std::string_view value) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t bar = plat::cp932::Find(value, '|', start);
    if (bar == std::string_view::npos) bar = value.size();
    if (bar > start) fields.emplace_back(value.substr(start, bar - start));
    start = bar + 1;
  }
  return fields;
}

std::optional<EntryFields> ParseEntry(std::string_view value) {
  std::vector<std::string> f = SplitFields(value);
  // Fields beyond the fifth are ignored; a missing fifth field rejects the entry.
  if (f.size() < 5) return std::nullopt;
  EntryFields e;
  e.source = f[0];
  e.target = f[1];
  e.pattern = f[2];
  e.subdirectories = ParseDecimal(f[3]);
  e.flags = ParseDecimal(f[4]);
  return e;
}

std::string FormatEntry(const EntryFields& e) {
  // The trailing bar closes the flags field: source "a", target "b", pattern "*.txt", 1 and 1 give
  // a|b|*.txt|1|1| inside double quotes.
  return "\"" + e.source + "|" + e.target + "|" + e.pattern + "|" + std::to_string(e.subdirectories) + "|" +
         std::to_string(e.flags) + "|\"";
}

std::string EntryKey(int number) { return plat::FormatMessage("%1!s!%2!d!", {std::string("File"), std::int64_t{number}}); }

int ReadDirection(const plat::IniFile& ini) {
  // Only "Receive", in any case, means receive; a missing or different value means send.
  return plat::cp932::EqualsNoCase(ini.GetString(kTransfer, "Direction"), "Receive") ? kReceive : kSend;
}

bool WriteDirection(plat::IniFile& ini, int direction) {
  // Send is written as "Transmit", which the reader takes as send, since anything but "Receive"
  // is.
  return ini.Set(kTransfer, "Direction", direction == kReceive ? "Receive" : "Transmit");
}

void ReadEntries(const plat::IniFile& ini, const std::function<void(const EntryFields&)>& onEntry) {
  // The values are fetched once and then looked up key by key.
  const auto values = ini.Values(kTransFiles);
  // Keys are tried upward from File1; a missing or empty one ends the list, so later keys are
  // never read, while a malformed entry is only skipped.
  for (int n = 1; n < INT_MAX; ++n) {
    std::optional<std::string> value = plat::IniFile::Lookup(values, EntryKey(n));
    if (!value || value->empty()) break;
    if (std::optional<EntryFields> entry = ParseEntry(*value)) onEntry(*entry);
  }
}

bool WriteEntries(plat::IniFile& ini, const std::vector<EntryFields>& entries) {
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(entries.size());
  // Keys follow vector position, so each write renumbers the entries from File1.
  for (const EntryFields& e : entries) pairs.emplace_back(EntryKey(static_cast<int>(pairs.size()) + 1), FormatEntry(e));
  if (!ini.SetMany(kTransFiles, pairs)) return false;
  // Only the key right after the last entry is removed; keys beyond it may remain but lie past the
  // gap where the reader stops.
  ini.DeleteKey(kTransFiles, EntryKey(static_cast<int>(pairs.size()) + 1));
  return true;
}

void ReadGeneric(const plat::IniFile& ini, GenericSettings& out) {
  out.threadCount = Decimal(ini, kGeneric, "Thread");
  // 0, including a missing or unreadable key, becomes 1.
  if (out.threadCount == 0) out.threadCount = 1;
  out.stopOnError = Decimal(ini, kGeneric, "StopIfError") != 0;
  out.autoExit = Decimal(ini, kGeneric, "AutoExit") != 0;
}

bool WriteGeneric(plat::IniFile& ini, const GenericSettings& s) {
  return ini.Set(kGeneric, "Thread", plat::FormatMessage("%1!d!", {std::int64_t{s.threadCount}})) &&
         ini.Set(kGeneric, "StopIfError", OneZero(s.stopOnError)) && ini.Set(kGeneric, "AutoExit", OneZero(s.autoExit));
}

void ReadLog(const plat::IniFile& ini, LogSettings& out) {
  out.info = On(ini, "INFO");
  out.notice = On(ini, "NOTICE");
  out.error = On(ini, "ERROR");
  out.report = On(ini, "REPORT");
  out.folder = ini.GetString(kLog, "DIR");
  // Auto-save has no key of its own: a non-empty folder means on.
  out.autoSave = !out.folder.empty();
}

std::string ResolveLogFolder(const std::string& folder, const std::string& profilePath) {
  std::string profile = profilePath;
  // A bare profile name is looked up in the settings folder; if either conversion fails, the bare
  // name stays and its folder is empty.
  if (!profile.empty() && plat::path::LastSeparator(profile) == std::string::npos) {
    const std::optional<std::string> utf8 = plat::cp932::ToUtf8(profile);
    if (auto inSettings = utf8 ? plat::cp932::FromUtf8(plat::ResolveSettingsFile(*utf8)) : std::nullopt)
      profile = *inSettings;
  }
  const std::size_t sep = plat::path::LastSeparator(profile);
  // A separator at index 0 keeps the root: "/p.ini" gives "/" and "/etc/p.ini" gives "/etc".
  const std::string profileFolder = sep == std::string::npos ? std::string() : profile.substr(0, sep == 0 ? 1 : sep);
  return plat::path::MakeAbsolute(folder, profileFolder);
}

bool WriteLog(plat::IniFile& ini, const LogSettings& s) {
  if (!ini.Set(kLog, "INFO", OneZero(s.info)) || !ini.Set(kLog, "NOTICE", OneZero(s.notice)) ||
      !ini.Set(kLog, "ERROR", OneZero(s.error)) || !ini.Set(kLog, "REPORT", OneZero(s.report)))
    return false;
  // With auto-save off the DIR key is removed, because ReadLog treats any folder as auto-save on.
  if (s.autoSave) return ini.Set(kLog, "DIR", s.folder);
  ini.DeleteKey(kLog, "DIR");
  return true;
}

bool LoadForWrite(plat::IniFile& ini, const std::string& path) {
  // A failed load is still accepted when stat cannot find the file or the path cannot be
  // converted, so a new profile can be written.
  if (ini.Load(path)) return true;
  std::optional<std::string> os = plat::cp932::ToUtf8(plat::ResolveSettingsFile(path));
  struct stat st;
  return !(os && ::stat(os->c_str(), &st) == 0);
}

}  // namespace transfer_profile
