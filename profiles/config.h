#pragma once
// Base of the profile pages: the model of a property page that edits one profile file as a list of
// entries, with open, save, add, edit, delete and sort, a modified flag and a recent-profile list.
// The entries, the path, the flag, the rows, the file logic and the page's hooks live here
// without a window; the page's window half (the window layer's CConfigPage, which the model keeps
// once made) builds the controls each time a sheet shows it and forwards its hooks here.
#include <memory>
#include <string>
#include <vector>

#include "platform/private_profile.h"
#include "platform/win_types.h"
#include "profiles/config_list_ctrl.h"
#include "profiles/item_dlg.h"
#include "profiles/page_view.h"
#include "profiles/profile_context.h"
#include "profiles/recent_profile_list.h"
#include "resources/resource_ids.h"

// The settings a concrete page gives its base at construction.
struct CConfigSettings {
  UINT nCaptionId = 0;            // tab title and caption of the page's messages
  std::string strKind;            // "ServerProfile", "GeneralProfile", ...
  int nTabIcon = 0;               // icon-table entry of the tab
  int nRowIcon = 4;               // icon-table entry beside every row
  UINT nFilterId = 0;             // string "text|pattern|...||"
  std::string strDefaultFileName;
  std::string strDefaultExt;
  UINT nOpenTitleId = 0;
  UINT nSaveTitleId = 0;
  std::string strInitialDir;      // folder both file dialogs start in
  std::string strPathLabelUtf8;   // the label before the path field, e.g. "ｻｰﾊﾞｰﾌﾟﾛﾌｧｲﾙ :"
};

class CConfig {
 public:

  // The context the page and its entries and dialogs reach the user and the application through;
  // the page's template id. The initial folder becomes the shared profile folder.
  CConfig(const CProfileContext& context, UINT nTemplateId);
  // Saves the recent-profile list (the entries go with the page).
  virtual ~CConfig();
  CConfig(const CConfig&) = delete;
  CConfig& operator=(const CConfig&) = delete;

  const CProfileContext& Context() const { return m_context; }

  // ---- The contract offered to the view and the wizards, in slot order. ----
  virtual BOOL HasProfilePath() const;
  virtual std::string GetProfileKind() const;
  // Writes the profile to a path; on success the path goes first in the recent list and the
  // modified flag is cleared. A failure is shown to the user and keeps the flag.
  virtual BOOL SaveProfile(const std::string& path);
  // Asks for a path and saves; 0 when cancelled or failed.
  virtual BOOL SaveProfileAs();
  virtual void SetHideInWizard(bool bHide);
  BOOL IsHiddenInWizard() const { return m_bHideInWizard; }
  virtual std::string GetRecentProfile(int index) const;
  virtual int GetRecentProfileCount() const;
  virtual BOOL IsModified() const;
  virtual void SetModifiedFlag(bool bModified = true);
  // Offers to save a changed profile. FALSE when the user asked to save and the profile was not
  // saved (the dialog was cancelled or writing failed): the changes are still unsaved and the
  // caller should not replace them.
  virtual BOOL SaveModified();
  virtual std::string GetProfilePath() const;
  // Writes the file; non-zero on success.
  virtual BOOL WriteProfile(const std::string& path) = 0;
  // Shows the save dialog; 0 when cancelled.
  virtual BOOL BrowseSaveFile(std::string& path);
  // A new profile: no entries, no path.
  virtual void ResetProfile();
  // Takes an entry out of the page and hands it to the caller (null for an index out of range);
  // a caller that drops the result destroys the entry.
  virtual std::unique_ptr<CItemDlg> RemoveItemAt(int index);
  // Appends an entry, which the page owns from then on and gives its context, and returns its index.
  virtual int AddItem(std::unique_ptr<CItemDlg> pItem);
  // The same for an entry just made with new (or by CreateItem).
  int AddItem(CItemDlg* pItem) { return AddItem(std::unique_ptr<CItemDlg>(pItem)); }
  // Shows the open dialog; 0 when cancelled.
  virtual BOOL BrowseOpenFile(std::string& path);
  virtual CItemDlg* GetItemAt(int index) const;
  virtual int GetItemCount() const;
  // Non-zero when an entry other than pExcept (may be nullptr) has the name, ignoring case.
  virtual BOOL ItemNameExists(const std::string& name, const CItemDlg* pExcept) const;
  // Opens the newest recent profile; 1 without doing anything when the list is empty.
  virtual BOOL OpenRecentProfile();
  // Reads a profile; on failure the page has no path (entries read so far stay).
  virtual BOOL OpenProfile(const std::string& path);
  virtual void WriteRecentList();
  virtual void AddRecentProfile(const std::string& path);
  // Asked before the page is shown in a wizard; 0 skips the page.
  virtual BOOL PrepareWizardPage();
  // Sort order of two rows by a column.
  virtual int CompareItems(int column, CItemDlg* pA, CItemDlg* pB) const;
  virtual void OnListFilled();
  // Writes the entry's texts into the row's columns.
  virtual int SetItemRow(int row, CItemDlg* pItem);
  // Appends a row per entry (rows already there stay), then OnListFilled and UpdateData(FALSE).
  virtual void FillList();
  virtual void InsertColumns();
  // Inserts a row for the entry at index (-1: at the end); returns the row.
  virtual int InsertItemRow(CItemDlg* pItem, int index);
  // A new empty entry of the page's kind, owned by the caller (nullptr when none can be made).
  virtual CItemDlg* CreateItem() = 0;
  // Reads the file named by the profile path into new entries; non-zero on success.
  virtual BOOL ReadProfile() = 0;
  // Loads the profile path's INI file for ReadProfile: no path or a missing file is an empty
  // profile, a damaged file gives what could be read (WasReadDamaged); false (the last error set)
  // when the file exists but cannot be read.
  bool LoadProfileFile(plat::IniFile& ini);
  // The profile last opened held bytes that no profile holds (it was read for what it could).
  bool WasReadDamaged() const { return m_bReadDamaged; }
  // Empties the path, then destroys every entry.
  virtual void RemoveAllItems();

  // ---- The page, its hooks called by the window half. ----
  UINT GetTemplateId() const { return m_nTemplateId; }
  // Exchanges the members with the controls, also while the page has no window (the controls'
  // values are then kept in Fields()); TRUE reads back (entries in row order, the path from its
  // field), FALSE shows them.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual bool DoDataExchange(bool bSaveAndValidate);
  // After the controls are made: gives the list its columns.
  virtual bool OnInitDialog();
  // Refills the list; in a wizard asks PrepareWizardPage (false skips the page).
  virtual bool OnSetActive();
  // The shown page (null while none is shown) and the window half the window layer made.
  void SetView(IConfigPageView* pView) { m_pView = pView; }
  IConfigPageView* GetView() const { return m_pView; }
  bool IsInWizard() const { return m_pView && m_pView->IsInWizard(); }
  void SetWindowHalf(std::unique_ptr<IConfigPageWindow> pWindow);
  IConfigPageWindow* GetWindowHalf() const { return m_pWindowHalf.get(); }

  // Buttons and list.
  virtual void OnButtonOpen();
  virtual void OnButtonSave();
  virtual void OnButtonAdd();
  virtual void OnButtonEdit();
  virtual void OnButtonDelete();
  virtual void OnListDblClick();
  virtual void OnListColumnClick(int column);

  // The sheet's Cancel button becomes Close (the change is already made).
  void CancelToClose();
  bool IsCancelToClose() const { return m_bCancelToClose; }

  const std::string& GetCaption() const { return m_strCaption; }
  // The tab's title.
  const std::string& GetTitle() const { return m_strCaption; }
  int GetTabIcon() const { return m_nTabIcon; }
  int GetRowIcon() const { return m_nRowIcon; }
  // The label before the path field (UTF-8).
  const std::string& GetPathLabelUtf8() const { return m_strPathLabelUtf8; }
  CConfigListCtrl& GetListCtrl() { return m_ctlList; }
  CDialogFields& Fields() { return m_fields; }
  // The request a file dialog of this page is shown with.
  CFileDialogRequest MakeFileDialogRequest(bool bOpen) const;

 protected:
  // Applies a concrete page's settings; last names the recent list after the kind and loads it.
  void ApplySettings(const CConfigSettings& settings);
  // The folders read by the application object at start.
  std::string AppProfileDir() const { return m_context.Resources().GetProfileDir(); }
  std::string AppLocalProfileDir() const { return m_context.Resources().GetLocalProfileDir(); }
  // The entry's place in m_aItems (end() when the page does not hold it).
  std::vector<std::unique_ptr<CItemDlg>>::iterator FindItem(const CItemDlg* pItem);
  // Messages of this page: captioned with the page's caption, or with the given caption.
  void ShowMessageOf(const std::string& text, const std::string& caption, IProfileUi::Icon icon) const;
  void ShowPageMessage(const std::string& text, IProfileUi::Icon icon) const;
  bool AskPageYesNo(const std::string& text, IProfileUi::Icon icon, bool defaultNo = false) const;

  CConfigListCtrl m_ctlList;
  // The entries in file order; the page owns them.
  std::vector<std::unique_ptr<CItemDlg>> m_aItems;
  BOOL m_bHideInWizard = FALSE;
  CRecentProfileList m_recentList;
  int m_nSortDirection = -1;
  std::string m_strSaveTitle;
  std::string m_strOpenTitle;
  std::string m_strDefaultExt;
  BOOL m_bModified = FALSE;
  std::string m_strProfilePath;
  std::string m_strInitialDir;
  std::string m_strFilter;
  std::string m_strDefaultFileName;
  int m_nRowIcon = 4;
  int m_nTabIcon = 0;
  std::string m_strCaption;
  std::string m_strKind;
  std::string m_strPathLabelUtf8;

 private:
  int RowImage() const;

  CProfileContext m_context;
  UINT m_nTemplateId;
  CDialogFields m_fields;
  bool m_bCancelToClose = false;
  bool m_bReadDamaged = false;
  IConfigPageView* m_pView = nullptr;
  // Last: goes first, while the model it edits is still whole.
  std::unique_ptr<IConfigPageWindow> m_pWindowHalf;
};
