#pragma once
// Section [Log] of a transfer profile and its property page (1047): which levels of log lines are
// recorded, and whether and where the server logs are saved at the end of a run.
#include <string>

#include "platform/gui/property_page.h"
#include "platform/private_profile.h"
#include "platform/win_types.h"
#include "resources/resource_ids.h"

class CPageLogConfig : public plat::gui::PropertyPage {
 public:
  enum : UINT { IDD = IDD_LOG_PAGE };

  CPageLogConfig();
  // Takes the tab icon from the application's image list (once the application has made it).
  void LoadTabIcon();

  // A hidden page refuses to become active, so a wizard skips it.
  virtual void SetHidden(bool hidden);
  // FALSE when the document refused a value.
  virtual BOOL WriteProfile(plat::IniFile& ini);
  virtual void ReadProfile(const plat::IniFile& ini);
  // Enables the folder field and its browse button exactly when automatic saving is on.
  virtual void EnableFolder();

  std::string m_strFolder;
  int m_bError = 1;
  int m_bInfo = 0;
  int m_bNotice = 1;
  int m_bReport = 1;
  int m_bAutoSave = 0;
  int m_bHidden = 0;

  // The automatic-saving box was clicked.
  void OnAutoSaveClicked();
  void OnBrowse();

  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool saveAndValidate) override;
  bool OnSetActive() override;
};
