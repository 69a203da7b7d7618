#pragma once
// A most-recent-first list of up to 10 paths kept in the current user's registry under
// "Software\Brontel\Varnel Control Data Console\Recent File List\<name>", values Profile0..Profile9.
#include <string>
#include <vector>

#include "platform/win_types.h"

class CRecentProfileList {
 public:
  // Registry key of the console under HKEY_CURRENT_USER.
  static constexpr const char* kConsoleKey = "Software\\Brontel\\Varnel Control Data Console";
  static constexpr int kMaxEntries = 10;

  CRecentProfileList() = default;
  virtual ~CRecentProfileList() = default;

  // The newest entry, or "" when the list is empty.
  virtual std::string GetFirst() const;
  // Entry at a position below GetCount(), 0 the newest.
  virtual std::string GetAt(int index) const;
  virtual int GetCount() const;
  // Writes the entries as Profile0.. (values beyond the last entry stay); 0 when the key
  // cannot be created.
  virtual BOOL Save();
  // Appends the stored entries up to the first missing or over-long value; 0 when the key
  // cannot be opened.
  virtual BOOL Load();
  // Puts the path first, drops an older copy (ignoring case) and keeps at most 10; 0 for "".
  virtual BOOL Add(const std::string& path);
  // Chooses the list by name and returns the new key path; the entries are not touched.
  virtual std::string SetName(const std::string& name);

  const std::string& GetKeyPath() const { return m_strKeyPath; }

 private:
  std::string m_strKeyPath;
  std::vector<std::string> m_aEntries;
};
