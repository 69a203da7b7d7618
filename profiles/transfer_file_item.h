#pragma once
// One entry of a transfer profile: source folder (the name), target folder (the value), which
// files, subfolders, copy condition and options, and the data of its edit dialog (1046), whose
// look depends on the profile's direction.
#include <string>
#include <vector>

#include "profiles/recent_profile_list.h"
#include "profiles/item_dlg.h"
#include "resources/resource_ids.h"

class CTransferFileItem : public CItemDlg {
 public:
  enum : UINT { IDD = IDD_TRANSFER_FILE_ITEM };

  CTransferFileItem();
  ~CTransferFileItem() override;

  virtual std::string GetTargetDir() const;
  virtual std::string GetSourceDir() const;
  virtual int GetFlags() const;
  virtual void SetFlags(int flags);
  virtual void SetSubdirectories(int subdirectories);
  // "*.*" when all files are taken, else the pattern.
  virtual std::string GetFilePattern() const;
  // "*.*" in any case: all files and an empty pattern; anything else: that pattern.
  virtual void SetFilePattern(const std::string& pattern);
  virtual int GetSubdirectories() const;
  // The known server folders offered in one combo; the list stays the caller's. Null is ignored.
  virtual void SetServerDirsForTarget(const std::vector<std::string>* dirs);
  virtual void SetServerDirsForSource(const std::vector<std::string>* dirs);
  // Shows or hides the details part of the open dialog.
  virtual void ShowDetails(bool show);
  bool DetailsVisible() const { return m_bDetailsVisible; }
  // Disables the pattern combo and its browse button when all files are taken.
  virtual void EnablePattern(bool allFiles);

  // 1 send, 0 receive; set by the profile page when it makes the entry.
  void SetDirection(int direction) { m_nDirection = direction; }
  int GetDirection() const { return m_nDirection; }
  bool TakesAllFiles() const { return m_bAllFiles != 0; }
  // The pattern kept in memory, also while all files are taken.
  const std::string& GetPatternText() const { return m_strPattern; }
  bool DetailsShown() const { return m_bShowDetails != 0; }

  // The folders the two combos offer when the dialog opens (known folders, then recent ones,
  // without case-blind duplicates).
  const std::vector<std::string>& GetSourceChoices() const { return m_aSourceChoices; }
  const std::vector<std::string>& GetTargetChoices() const { return m_aTargetChoices; }

  std::string GetDialogCaption() const override;

  // Handlers of the open dialog's controls (also driven by tests without a window).
  void OnPatternRadio(bool allFiles);
  void OnConditionRadio(int id);
  void OnDetailsClicked();
  void OnBrowseFolder(int buttonId);
  void OnBrowseFile();

 protected:
  BOOL OnInitDialog() override;
  BOOL DoDataExchange(BOOL bSaveAndValidate) override;

 private:
  void AddChoices(std::vector<std::string>& choices, const std::vector<std::string>* known,
                  const CRecentProfileList& recent);
  void RememberFolder(const char* listName, const std::string& folder);
  CRecentProfileList& ListNamed(const char* name);

  int m_nFlags = 1;
  int m_nDirection = 1;
  CRecentProfileList m_serverDirs;
  CRecentProfileList m_localDirs;
  std::string m_strPattern;
  int m_bShowDetails = 0;
  int m_bSubdirectories = 0;
  const std::vector<std::string>* m_pTargetServerDirs = nullptr;
  const std::vector<std::string>* m_pSourceServerDirs = nullptr;
  int m_bAllFiles = 1;

  std::vector<std::string> m_aSourceChoices;
  std::vector<std::string> m_aTargetChoices;
  bool m_bDetailsVisible = true;  // the details part of the open dialog
};
