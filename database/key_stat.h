#pragma once
// Statistics of one inventory key in a database run: how often it occurred and its longest
// value in bytes. The key entry reads them; the profile owns them and lists them through
// IKeyStatSource.
#include <string>

class CKeyStat {
 public:
  explicit CKeyStat(std::string keyName = {}) : m_strKeyName(std::move(keyName)) {}
  virtual ~CKeyStat() = default;
  virtual std::string GetKeyName() const { return m_strKeyName; }
  virtual int GetCount() const { return m_nCount; }
  virtual int GetMaxLength() const { return m_nMaxLength; }
  // One occurrence of the key with a value of len bytes.
  void AddValue(int len) {
    ++m_nCount;
    if (len > m_nMaxLength) m_nMaxLength = len;
  }

 private:
  std::string m_strKeyName;
  int m_nCount = 0;
  int m_nMaxLength = 0;
};

// A page that holds key statistics (the database profile page): the key entry dialog offers
// their key names.
class IKeyStatSource {
 public:
  virtual ~IKeyStatSource() = default;
  virtual int GetKeyStatCount() const = 0;
  virtual CKeyStat* GetKeyStat(int index) const = 0;
};
