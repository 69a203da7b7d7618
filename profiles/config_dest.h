#pragma once
// The transfer-profile page (1027): direction, the list of transfer entries, and the two settings
// pages of [Generic] and [Log] that belong to the profile.
#include <string>
#include <vector>

#include "profiles/config.h"
#include "profiles/page_generic_config.h"
#include "profiles/page_log_config.h"
#include "resources/resource_ids.h"

class CTransferFileItem;

class CConfigDest : public CConfig {
 public:
  enum : UINT { IDD = IDD_TRANSFER_PAGE };

  explicit CConfigDest(const CProfileContext& context);
  ~CConfigDest() override;

  // ---- Operations of the transfer profile, in slot order. ----
  virtual void SetHideLogPage(bool hide);
  virtual void SetHideGenericPage(bool hide);
  // 1 send, 0 receive.
  virtual void SetDirection(int direction);
  virtual void SetAutoExit(int autoExit);
  virtual int GetAutoExit() const;
  // Sets StopIfError to the opposite and returns the new StopIfError.
  virtual int SetContinueOnError(bool continueOnError);
  virtual int GetThreadCount() const;
  virtual void SetThreadCount(int count);
  virtual void ClearKnownDirectories();
  // The known directories anew: each directory of the general profile's entries, and the folder
  // it is in (the text before its last backslash).
  void SetKnownDirectoriesFrom(const CConfig& general);
  virtual BOOL GetLogAutoSave() const;
  // The log folder, also when automatic saving is off.
  virtual std::string GetLogDirectory() const;
  virtual BOOL ContinueOnError() const;
  virtual int GetDirection() const;
  virtual BOOL GetLogReport() const;
  virtual BOOL GetLogError() const;
  virtual BOOL GetLogInfo() const;
  virtual BOOL GetLogNotice() const;
  // Appends the folder unless it is null, empty or already listed (ignoring case).
  virtual void AddKnownDirectory(const char* path);
  // A click asked for the other direction while the page has entries: the stored direction's
  // button is checked again and the user told why.
  virtual void RejectDirectionChange();

  // ---- Overrides of the page base. ----
  void SetHideInWizard(bool bHide) override;
  BOOL WriteProfile(const std::string& path) override;
  BOOL PrepareWizardPage() override;
  int CompareItems(int column, CItemDlg* pA, CItemDlg* pB) const override;
  int SetItemRow(int row, CItemDlg* pItem) override;
  void FillList() override;
  void InsertColumns() override;
  CItemDlg* CreateItem() override;
  BOOL ReadProfile() override;
  // Only the general page reopens its last profile.
  BOOL OpenRecentProfile() override;

  // A direction radio button was clicked (1 send, 0 receive).
  void OnDirectionClicked(int direction);

  CPageGenericConfig& GenericPage() { return m_pageGeneric; }
  CPageLogConfig& LogPage() { return m_pageLog; }
  const std::vector<std::string>& GetKnownDirectories() const { return m_aKnownDirs; }

 private:
  void CheckDirectionButton();

  CPageLogConfig m_pageLog;
  CPageGenericConfig m_pageGeneric;
  std::vector<std::string> m_aKnownDirs;
  int m_nDirection = 1;
};
