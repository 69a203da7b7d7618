#pragma once
// The sections of a transfer profile ([Transfer], [TransFiles], [Generic], [Log]) as plain data,
// read from and written to an INI document held in memory. Values are read whole; the caller
// saves the document once, so a failed save leaves the old file as it was.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/private_profile.h"

namespace transfer_profile {

constexpr int kReceive = 0;
constexpr int kSend = 1;

// One [TransFiles] value: source|target|pattern|subfolders|flags|
struct EntryFields {
  std::string source;
  std::string target;
  std::string pattern;  // "*.*" for all files
  int subdirectories = 0;
  int flags = 1;
  bool operator==(const EntryFields&) const = default;
};

struct GenericSettings {
  int stopOnError = 0;
  int threadCount = 5;
  int autoExit = 0;
  bool operator==(const GenericSettings&) const = default;
};

struct LogSettings {
  std::string folder;
  int error = 1;
  int info = 0;
  int notice = 1;
  int report = 1;
  int autoSave = 0;
  bool operator==(const LogSettings&) const = default;
};

// Decimal number as the C library reads it: leading blanks, optional sign, digits; anything
// else ends the number (none gives 0). Out-of-range values saturate.
int ParseDecimal(std::string_view text);

// Splits at '|' (a trail byte of a double-byte character is no separator), dropping empty tokens.
std::vector<std::string> SplitFields(std::string_view value);
// nullopt when fewer than five fields come out.
std::optional<EntryFields> ParseEntry(std::string_view value);
// The value as written, inside double quotes: "src|tgt|pattern|1|257|".
std::string FormatEntry(const EntryFields& entry);
// "File1", "File2", ...
std::string EntryKey(int number);

int ReadDirection(const plat::IniFile& ini);
bool WriteDirection(plat::IniFile& ini, int direction);

// Calls onEntry for every well-formed entry in file order; the first missing or empty key ends the list.
void ReadEntries(const plat::IniFile& ini, const std::function<void(const EntryFields&)>& onEntry);
// File1..FileN, then File<N+1> deleted so that a reader stops there.
bool WriteEntries(plat::IniFile& ini, const std::vector<EntryFields>& entries);

void ReadGeneric(const plat::IniFile& ini, GenericSettings& out);
bool WriteGeneric(plat::IniFile& ini, const GenericSettings& settings);

void ReadLog(const plat::IniFile& ini, LogSettings& out);
// Where a profile's log folder is: a folder given without a folder of its own ("runlogs") is
// taken in the folder of the profile file (a bare profile name lives in the settings folder),
// never in the process's working folder; absolute and share folders and "" stay as they are.
std::string ResolveLogFolder(const std::string& folder, const std::string& profilePath);
bool WriteLog(plat::IniFile& ini, const LogSettings& settings);

// Loads the document a profile is written into, keeping what else the file holds. False when
// the file exists but cannot be read (writing it would lose its other contents).
bool LoadForWrite(plat::IniFile& ini, const std::string& path);

}  // namespace transfer_profile
