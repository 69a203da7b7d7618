#pragma once
// The server-list page: the servers a transfer run reaches, each with its share, account and
// password, read from and written to a tab-separated server-list file.
#include <map>
#include <string>
#include <vector>

#include "profiles/config.h"
#include "profiles/server_list_io.h"
#include "resources/resource_ids.h"

class CServerItem;
class CServerListDlg;

class CConfigServer : public CConfig {
 public:
  enum : UINT { IDD = IDD_SERVER_PAGE };

  explicit CConfigServer(const CProfileContext& context);

  BOOL WriteProfile(const std::string& path) override;
  BOOL ReadProfile() override;
  // A new server without parent.
  CItemDlg* CreateItem() override;
  void InsertColumns() override;
  // Name and share, and the account in column 2.
  int SetItemRow(int row, CItemDlg* pItem) override;
  // Column 2 compares the accounts ignoring case.
  int CompareItems(int column, CItemDlg* pA, CItemDlg* pB) const override;
  // Without a profile and servers, asks for servers at once; the page is shown either way.
  BOOL PrepareWizardPage() override;
  // The server list is never reopened from the recent list.
  BOOL OpenRecentProfile() override;

  // Server i of the page.
  CServerItem* GetServer(int index) const;

  // Button 1053: several servers at once through the server-list dialog.
  virtual void OnAddServers();
  // Button 1054: one selected server in its own dialog, several in the server-list dialog.
  virtual void OnEditServers();

  void OnButtonAdd() override { OnAddServers(); }
  void OnButtonEdit() override { OnEditServers(); }
  // The double click edits every selected server in its own dialog.
  void OnListDblClick() override { CConfig::OnButtonEdit(); }
  void OnButtonDelete() override;
  std::unique_ptr<CItemDlg> RemoveItemAt(int index) override;
  void RemoveAllItems() override;

  // True while the server's stored password could not be unprotected here (another user's key,
  // a damaged field) and no new password was given: such a server must not be connected.
  BOOL IsPasswordUnusable(const CServerItem* pServer) const;

  // The lines of the server list last read that name no server the page took (a second name
  // that differs only in case, a line without TAB...), and how many there were in all. A save
  // writes the page's servers only, so the saved file has none.
  const std::vector<server_list::DroppedLine>& GetDroppedLines() const { return m_droppedLines; }
  int GetDroppedLineCount() const { return m_nDroppedLines; }

 protected:
  // Runs the server-list dialog modally (a seam for tests).
  virtual int RunServerListDlg(CServerListDlg& dlg);

 private:
  // Drops the fields of servers that are no longer on the page.
  void ForgetRemovedServers();

  // Stored password fields that could not be unprotected, by server. Written back unchanged
  // while the server's password stays empty; a password typed later replaces them.
  std::map<const CServerItem*, std::string> m_unusablePasswords;
  std::vector<server_list::DroppedLine> m_droppedLines;
  int m_nDroppedLines = 0;
};
