#pragma once
// The console-setup wizard's pages of the database console: the database-profile choice and the
// search page, which runs the view's database run once so that the keys found in the inventory
// files become the keys of a new profile.
#include <string>

#include "resources/resource_ids.h"
#include "wizards/wiz_page.h"

class CConfigDB;
class wxAnimationCtrl;
class wxGauge;
class wxStaticBitmap;
class wxStaticText;

class CWizDBSearch : public plat::gui::PropertyPage {
 public:
  // The longest wait of Cancel for the end of a run, in steps of 500 ms.
  static constexpr int kCancelWaitSteps = 11;

  CWizDBSearch();

  virtual void SetDatabaseConfig(CConfigDB* p) { m_pConfigDB = p; }
  virtual void StepProgress();
  virtual void BeginProgress(int files);
  virtual void EndSearch();
  virtual void SetConsoleWnd(IConsoleWizardHost* p) { m_pConsoleWnd = p; }
  virtual void SetHideInWizard(bool bHide) { m_bHidden = bHide; }
  // Back and Next with the search button, or no wizard buttons with the stop button.
  virtual void EnableWizardButtons(bool bEnable);

  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  long OnWizardNext() override;
  long OnWizardBack() override;
  // Stops the run and waits for its end (at most 5.5 s) while the windows go on working.
  void OnCancel() override;
  void OnDestroyWindow() override;
  void OnSearch();
  void OnStop();

  // State, also without a window.
  int GetProgressRange() const { return m_nRange; }
  int GetProgressPos() const { return m_nPos; }
  int GetPlayingAnimation() const { return m_nAnimation; }  // 0 when none plays
  bool AreWizardButtonsEnabled() const { return m_bButtonsEnabled; }

  std::string m_strStatus;
  bool m_bSearching = false;
  bool m_bForward = false;
  CConfigDB* m_pConfigDB = nullptr;
  IConsoleWizardHost* m_pConsoleWnd = nullptr;
  bool m_bHidden = false;

 private:
  bool IsViewWindow() const;
  void SetStatus(unsigned stringId);
  void PlayAnimation(int id);
  void StopAnimation();

  wxAnimationCtrl* m_animate = nullptr;
  wxGauge* m_progress = nullptr;
  wxStaticBitmap* m_icon = nullptr;
  wxStaticText* m_status = nullptr;
  int m_nRange = 100;
  int m_nPos = 0;
  int m_nAnimation = 0;
  bool m_bButtonsEnabled = true;
};

class CWizDbWelcome : public CWizPage {
 public:
  CWizDbWelcome();
  ~CWizDbWelcome() override;

  // Adds the input page, the search page, the key list and the creation page.
  void AttachConfigPage(plat::gui::PropertySheet& sheet, CConfig* pConfig) override;
  void SetHideInWizard(bool bHide) override;
  void SetConsoleWnd(IConsoleWizardHost* pView) override;
  void OnSearchStep() override { m_pgSearch.StepProgress(); }
  void OnSearchStart(int files) override { m_pgSearch.BeginProgress(files); }
  void OnSearchEnd() override { m_pgSearch.EndSearch(); }
  long OnWizardNext() override;

  CWizDBSearch m_pgSearch;

 protected:
  int PageIconId() const override;

 private:
  CConfigDB* Database() const;
};
