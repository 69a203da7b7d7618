#pragma once
// Adds several servers that share one share name and account at once (add mode), or changes
// share, account and password of several servers together (edit mode). The dialog's data and
// logic live here; its window is a class of the window layer.
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "profiles/config_list_ctrl.h"
#include "profiles/dialog_model.h"
#include "resources/resource_ids.h"

class CConfig;
class CServerItem;

class CServerListDlg : public CDialogModel {
 public:
  enum : int {
    IDD = IDD_SERVER_LIST,
  };

  explicit CServerListDlg(const CProfileContext& context);
  ~CServerListDlg() override;

  // The page whose servers count as duplicates.
  void SetOwnerPage(CConfig* pPage) { m_pOwnerPage = pPage; }
  // Edit mode: the server is edited through a working copy, which joins the results.
  void AddForEdit(CServerItem* pServer);
  // Destroys every working copy and empties the results.
  void ClearEditCopies();
  // After OK: the new servers (add mode) or the edited ones; the dialog still owns new servers
  // until TakeAddedServers.
  int GetResultCount() const { return static_cast<int>(m_aResults.size()); }
  CServerItem* GetResult(int index) const;
  // Add mode after OK: hands the new servers to the caller in row order and empties the results.
  std::vector<std::unique_ptr<CServerItem>> TakeAddedServers();

  // ---- The dialog's handlers (the window calls them; tests call them directly). ----
  BOOL OnInitDialog() override;
  // Reads the entry fields back; while checking is on a failed check shows its message, puts
  // the focus on the field and returns FALSE.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  void OnAdd();
  void OnApply();
  void OnEdit();
  void OnDelete();
  // FALSE when the dialog stays open.
  BOOL OnOK();
  void OnCancel();
  // A row whose server has the name (ignoring case), else the owner page's servers.
  BOOL FindServer(const std::string& name) const;

  bool IsAddMode() const { return m_bAddMode != 0; }
  std::string GetCaption() const override;
  CConfigListCtrl& GetServerList() { return m_ctlServers; }

 private:
  BOOL DoDataExchange(BOOL bSaveAndValidate);
  BOOL Fail(int id, const std::string& text);
  BOOL CheckLine(int id, const std::string& text);
  BOOL TakeApartSharePath();
  void SetRow(int row, CServerItem* pServer);
  int InsertRow(CServerItem* pServer);
  std::string ShareOf(const CServerItem* pServer) const;

  CConfigListCtrl m_ctlServers;
  std::string m_strPasswordConfirm;
  std::string m_strPassword;
  std::string m_strServerName;
  std::string m_strShareName;
  std::string m_strAccount;
  std::vector<CServerItem*> m_aEdited;
  BOOL m_bAddMode = TRUE;
  CConfig* m_pOwnerPage = nullptr;
  BOOL m_bApply = FALSE;
  BOOL m_bCheck = TRUE;
  std::vector<CServerItem*> m_aResults;
  // The servers the dialog owns: the new ones of add mode (one per row, then the results) or the
  // working copies of edit mode.
  std::vector<std::unique_ptr<CServerItem>> m_aOwned;
};
