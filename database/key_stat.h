#pragma once
// Statistics of one inventory key in a database run: how often it occurred and its longest
// value in bytes. The key entry reads them; the profile owns them and lists them through
// IKeyStatSource.
#include <string>

class CKeyStat {
 public:
  explicit CKeyStat(std::string keyName = {}) : m_strKeyName(std::move(keyName)) {}
  virtual ~CKeyStat() = default;
  // The maximum becomes the value's length in bytes when that is greater.
  virtual void UpdateMaxLength(const std::string& value) {
    if (value.size() > m_nMaxLength) m_nMaxLength = static_cast<unsigned>(value.size());
  }
  virtual int GetMaxLength() const { return static_cast<int>(m_nMaxLength); }
  virtual std::string GetKeyName() const { return m_strKeyName; }
  virtual int GetCount() const { return m_nCount; }
  void SetKeyName(const std::string& name) { m_strKeyName = name; }
  void AddOccurrence() { ++m_nCount; }
  // One occurrence of the key with a value of len bytes.
  void AddValue(int len) {
    AddOccurrence();
    if (len > 0 && static_cast<unsigned>(len) > m_nMaxLength) m_nMaxLength = static_cast<unsigned>(len);
  }

 private:
  std::string m_strKeyName;
  int m_nCount = 0;
  unsigned m_nMaxLength = 0;
};

// A page that holds key statistics (the database profile page): the key entry dialog offers
// their key names.
class IKeyStatSource {
 public:
  virtual ~IKeyStatSource() = default;
  virtual int GetKeyStatCount() const = 0;
  virtual CKeyStat* GetKeyStat(int index) const = 0;
};
