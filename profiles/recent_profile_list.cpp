#include "profiles/recent_profile_list.h"

#include <cstring>

#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/registry.h"

namespace {
// Values are read into a 260-byte buffer of which 259 bytes are offered, so a stored text
// (counted with its terminating zero) of more than 259 bytes ends the loading.
constexpr DWORD kValueBufferOffered = MAX_PATH - 1;

std::string ValueName(int position) { return plat::FormatMessage("Profile%1!d!", {std::int64_t{position}}); }

// Reads one value whatever its type, as the registry's byte view of it would be read into a
// text buffer; false when it is missing or does not fit.
bool ReadValue(const plat::reg::Key& key, const std::string& name, std::string& text) {
  plat::reg::ValueType type;
  DWORD size = 0;
  if (key.QueryType(name, type, size) != ERROR_SUCCESS || size > kValueBufferOffered) return false;
  if (type == plat::reg::ValueType::Dword) {
    DWORD v = 0;
    if (key.QueryDword(name, v) != ERROR_SUCCESS) return false;
    char bytes[sizeof v + 1] = {};
    std::memcpy(bytes, &v, sizeof v);
    text = bytes;  // up to the first zero byte
    return true;
  }
  std::string value;
  if (key.QueryString(name, value) != ERROR_SUCCESS) return false;
  text = value.substr(0, std::strlen(value.c_str()));
  return true;
}
}  // namespace

std::string CRecentProfileList::GetFirst() const { return m_aEntries.empty() ? std::string() : m_aEntries.front(); }

std::string CRecentProfileList::GetAt(int index) const { return m_aEntries.at(static_cast<size_t>(index)); }

int CRecentProfileList::GetCount() const { return static_cast<int>(m_aEntries.size()); }

std::string CRecentProfileList::SetName(const std::string& name) {
  m_strKeyPath = std::string(kConsoleKey) + "\\Recent File List\\" + name;
  return m_strKeyPath;
}

BOOL CRecentProfileList::Load() {
  plat::reg::Key key;
  if (m_strKeyPath.empty() || key.Open(plat::reg::Root::CurrentUser, m_strKeyPath) != ERROR_SUCCESS) return FALSE;
  for (int i = 0; i < kMaxEntries; ++i) {
    std::string text;
    if (!ReadValue(key, ValueName(i), text)) break;
    m_aEntries.push_back(text);
  }
  key.Close();
  return TRUE;
}

BOOL CRecentProfileList::Save() {
  plat::reg::Key key;
  if (m_strKeyPath.empty() || key.Create(plat::reg::Root::CurrentUser, m_strKeyPath) != ERROR_SUCCESS) return FALSE;
  for (size_t i = 0; i < m_aEntries.size(); ++i) {
    if (key.SetString(ValueName(static_cast<int>(i)), m_aEntries[i]) != ERROR_SUCCESS) break;
  }
  key.Close();
  return TRUE;
}

BOOL CRecentProfileList::Add(const std::string& path) {
  if (path.empty()) return FALSE;
  for (auto it = m_aEntries.begin(); it != m_aEntries.end(); ++it) {
    if (plat::cp932::EqualsNoCase(*it, path)) {
      m_aEntries.erase(it);
      break;
    }
  }
  m_aEntries.insert(m_aEntries.begin(), path);
  while (m_aEntries.size() > static_cast<size_t>(kMaxEntries)) m_aEntries.erase(m_aEntries.begin() + kMaxEntries);
  return TRUE;
}
