#pragma once
// Section [Log] of a transfer profile and the model of its property page (1047): which levels of log lines are
// recorded, and whether and where the server logs are saved at the end of a run.
#include <string>

#include "platform/private_profile.h"
#include "platform/win_types.h"
#include "profiles/settings_page.h"
#include "resources/resource_ids.h"

class CPageLogConfig : public CSettingsPage {
 public:
  enum : UINT { IDD = IDD_LOG_PAGE };

  explicit CPageLogConfig(const CProfileContext& context);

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

  // The automatic-saving box was clicked.
  void OnAutoSaveClicked();

  bool OnInitDialog() override;
  // A folder text that code page 932 cannot hold is refused, the focus on its field.
  bool DoDataExchange(bool saveAndValidate) override;
};
