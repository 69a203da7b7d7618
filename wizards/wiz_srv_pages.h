#pragma once
// The console-setup wizard's pages of the server console: the server-list, general and transfer
// profile choices, and the explanation page before the transfer page's file list.
#include <string>

#include "wizards/wiz_page.h"

class CConfigDest;
class CConfigGeneral;

class CWizSrvWelcome : public CWizPage {
 public:
  CWizSrvWelcome();

 protected:
  int PageIconId() const override;
};

class CWizSrvGeneral : public CWizPage {
 public:
  CWizSrvGeneral();
  // Without recent general profiles the page proposes a default profile (choice existing).
  bool OnInitDialog() override;

  // The default general profile: [Control] "GeneralProfile" of the settings file when it names
  // a file, else "General.ini" in the profile folder ([Directories], else [LocalDirectories]
  // "InifileDirectory") when it is there; "" when neither. No folder gives no candidate.
  static std::string FindDefaultProfile(const std::string& settingsFile, const std::string& profileDir,
                                        const std::string& localProfileDir);

 protected:
  int PageIconId() const override;
};

// The explanation before the transfer page's file list; skipped while hidden.
class CWizSrvDest2 : public plat::gui::PropertyPage {
 public:
  CWizSrvDest2();
  virtual void SetHideInWizard(bool bHide) { m_bHidden = bHide; }
  void CreateControls(wxWindow* parent) override;
  bool OnSetActive() override { return m_bHidden ? false : plat::gui::PropertyPage::OnSetActive(); }

  bool m_bHidden = false;
  std::string m_strTitle;
};

// The transfer profile: new for sending, new for receiving, new for connecting only, or existing.
class CWizSrvDest : public CWizPage {
 public:
  CWizSrvDest();
  ~CWizSrvDest() override;

  virtual void SetGeneralConfig(CConfigGeneral* p) { m_pGeneralConfig = p; }
  // Adds the transfer page's settings pages and the explanation page before the transfer page.
  void AttachConfigPage(plat::gui::PropertySheet& sheet, CConfig* pConfig) override;
  void SetHideInWizard(bool bHide) override;
  void UpdateChoice() override;
  bool IsUseExisting() const override { return m_nChoice == IDC_EXISTING; }
  bool OnSetActive() override;
  long OnWizardNext() override;
  // A new profile's log folder typed without a folder of its own is stored as the full path
  // that a run resolves it to (in the profile's folder).
  bool SaveProfile() override;

  CWizSrvDest2 m_pgDest2;
  CConfigGeneral* m_pGeneralConfig = nullptr;

 protected:
  int PageIconId() const override;
  std::vector<int> ChoiceButtons() const override;

 public:
  void OnChoiceButton(int id) override;

 private:
  CConfigDest* Dest() const;
  // Shows or skips the settings pages, the explanation page and the file list.
  void ShowPages(bool settings, bool explanation, bool fileList);
};
