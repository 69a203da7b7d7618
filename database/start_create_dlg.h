#pragma once
// The start dialog of a database run ("データベース作成の開始", dialog 1065), on the transfer's
// start dialog: what the run will do and the first missing field, the four places of the database
// profile that a run needs (input folder and file, output folder and table), the profile's full
// sheet, at once or at a chosen time, and whether the console closes at the end. The fields are
// written to the profile on OK and before the sheet.
#include <string>

#include "resources/resource_ids.h"
#include "transfer/start_copy_dlg.h"

class CConfigDB;

// The input side; used only as the base of CStartCreateDlg.
class CStartSearchDlg : public CStartCopyDlg {
 public:

 protected:
  CStartSearchDlg(UINT templateId, wxWindow* parent);
  bool DoDataExchange(bool save) override;
  void LoadFromProfile() override;
  void OnProfileSettings() override;
  wxString ExitLabel() const override;
  // A failed check: the details shown, the focus on the field, the message.
  bool FailField(int control, const std::string& message);

  std::string m_strInputDir;
  std::string m_strInputFile;
  CConfigDB* m_pDBProfile = nullptr;
};

class CStartCreateDlg : public CStartSearchDlg {
 public:
  enum : UINT { IDD = IDD_START_CREATE };

  explicit CStartCreateDlg(wxWindow* parent = nullptr);
  // False at once without a profile; else runs the dialog and answers whether it ended with OK.
  using CStartCopyDlg::RunModal;
  virtual BOOL RunModal(CConfigDB* profile);
  // The text of 1151 and the enabled output fields, from the profile.
  virtual void UpdateText();
  // What the run will do, and on a new line the first missing field (for tests).
  static std::string DescribeRun(const CConfigDB& profile);

 protected:
  bool DoDataExchange(bool save) override;
  void LoadFromProfile() override;
  void OnProfileSettings() override;
  void OnInitDialog() override;
  wxString Caption() const override;
  void AddSettingsGroup(wxWindow* details, wxSizer* inner) override;

  std::string m_strOutputDir;
  std::string m_strTableName;
};
