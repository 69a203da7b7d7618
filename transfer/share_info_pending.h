#pragma once
// Stand-in for the volume and disk pages of a server until their own module lands; it keeps
// only what the transfer job reads. Remove this file when transfer/server_info_query.h exists.
#include <string>

#include "platform/win_types.h"

class CPageVolume {
 public:
  virtual ~CPageVolume() = default;
  virtual BOOL Query(const std::string& path);
};

class CPageDisk {
 public:
  virtual ~CPageDisk() = default;
  virtual BOOL Query(const std::string& path);
  // Bytes in decimal, and the short forms ("500M", "1.0G").
  std::string GetFree() const { return m_strFree; }
  std::string GetTotal() const { return m_strTotal; }
  std::string GetFreeShort() const { return m_strFreeShort; }
  std::string GetTotalShort() const { return m_strTotalShort; }

 private:
  std::string m_strFree, m_strTotal, m_strFreeShort, m_strTotalShort;
};
