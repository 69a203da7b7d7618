#pragma once
// PROVISIONAL stand-in until the server transfer job lands; not to be merged to main.
#include <string>

#include "profiles/item_dlg.h"

class CServerItem : public CItemDlg {
 public:
  explicit CServerItem(wxWindow* pParent = nullptr) : CItemDlg(1019, pParent) {}
  virtual int EditWithNameLocked() { return IDCANCEL; }
  virtual std::string GetShare() const { return GetValue(); }
  virtual void SetPassword(const std::string& p) { m_strPassword = p; m_strPasswordConfirm = p; }
  virtual std::string GetPassword() const { return m_strPassword; }
  virtual void SetAccount(const std::string& a) { m_strAccount = a; }
  virtual std::string GetAccount() const { return m_strAccount; }
  // A stored password field that cannot be unprotected; connecting must fail while it is set.
  void SetUnusablePassword(const std::string& field) { m_strUnusablePassword = field; }
  const std::string& GetUnusablePassword() const { return m_strUnusablePassword; }

 private:
  std::string m_strPasswordConfirm, m_strPassword, m_strAccount, m_strUnusablePassword;
};
