#pragma once
// Private-profile (INI) files with the Windows behaviour the system relies on: sections and keys
// compared ignoring case, blanks around keys and values trimmed, one pair of surrounding quotes
// stripped on read, other lines kept, CR LF, code page 932 bytes passed through, the file
// created on first write, and every save written through a temporary file and a rename.
// File names without a folder resolve into the settings folder (settings_paths.h).
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat {

// An INI file held in memory: load, change, save once (atomic). Profiles that write many keys
// use this so that a failed save never leaves half a file.
class IniFile {
 public:
  // Loads the file; a missing or unreadable file gives an empty document (false returned).
  bool Load(const std::string& path);
  // Loads a profile or a console task file: as Load, but a file holding a NUL byte is damaged (no
  // text file holds one): the document holds what could be read, and false comes with
  // ERROR_INVALID_DATA.
  bool LoadTextFile(const std::string& path);
  // Writes atomically; false with the last error set when the file cannot be written.
  bool Save(const std::string& path) const;

  std::optional<std::string> Get(const std::string& section, const std::string& key) const;
  std::string GetString(const std::string& section, const std::string& key, const std::string& def = "") const;
  // Windows GetPrivateProfileInt rules: def when the key is missing or its value empty; else
  // leading blanks, optional sign, "0x"/"0o"/"0b" prefix, digits up to the first other character
  // (none gives 0), wrapping modulo 2^32.
  int GetInt(const std::string& section, const std::string& key, int def) const;
  // A new key goes at the end of its section (before the section's trailing blank lines), a new
  // section at the end of the file. False (nothing changed) when a name or the value holds a line
  // break, which would corrupt the file.
  bool Set(const std::string& section, const std::string& key, const std::string& value);
  // Set for each pair in order, in one pass over the file: what a loop of Set leaves, at a cost
  // that grows with the file and the pairs, not their product. False (nothing changed) when any
  // name or value holds a line break.
  bool SetMany(const std::string& section, const std::vector<std::pair<std::string, std::string>>& pairs);
  void DeleteKey(const std::string& section, const std::string& key);
  // Every key of the section in one pass; the section's headers and other lines stay.
  void DeleteKeys(const std::string& section);
  void DeleteSection(const std::string& section);
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(const std::string& section) const;
  bool HasSection(const std::string& section) const;
  // Every key of a section with its value (as Get reads it) in one pass, for readers of many
  // keys; look a key up with Lookup, which compares names as Get does.
  std::unordered_map<std::string, std::string> Values(const std::string& section) const;
  static std::optional<std::string> Lookup(const std::unordered_map<std::string, std::string>& values,
                                           std::string_view key);

 private:
  struct Line {
    std::string text;     // raw line without CR LF
    std::string section;  // for section headers: the name
    std::string key;      // for key lines: the key (trimmed)
    enum Kind { Other, Section, Key } kind = Other;
  };
  std::vector<Line> lines_;
  friend struct IniFileAccess;
};

// The Windows-style functions, each a load (and for writes a save) of the whole file. A file that
// is missing, unreadable or damaged reads as empty; a write that cannot be completed returns false
// with the last error set and leaves the old file as it was.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file);
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def, const std::string& file);
// key == nullptr deletes the section; value == nullptr deletes the key. False on a write failure.
bool WritePrivateProfileString(const std::string& section, const char* key, const char* value,
                               const std::string& file);
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);
std::vector<std::string> GetPrivateProfileKeyNames(const std::string& section, const std::string& file);

}  // namespace plat
