#pragma once
// The console-setup wizard's page base: a page that chooses one profile (a new one, or an
// existing file) and is bound to one of the console view's live profile pages, which it resets,
// loads, hides and finally saves. Also the wizard's first page (the console task file) and its
// last page (Finish). The pages keep their data without a window (CDialogFields), so the
// wizard's flow runs headless.
#include <string>
#include <vector>

#include "console/recent_profile_list.h"
#include "platform/gui/property_page.h"
#include "platform/gui/property_sheet.h"
#include "profiles/item_dlg.h"  // CDialogFields
#include "resources/resource_ids.h"

class CConfig;
class IConsoleWizardHost;
class wxBoxSizer;
class wxComboBox;

// Builds the frame of a wizard page into parent: icon iconId (none for 0) and the heading at the
// top, the returned column for the page's own controls, the explanation group at the bottom; the
// texts are those of template dialogId. The heading is control headingId when given.
wxBoxSizer* BuildWizardPageFrame(wxWindow* parent, int dialogId, int iconId, int headingId = -1);
// A file that can be opened as a profile: it is there and it is no folder.
bool IsProfileFile(const std::string& path);

class CWizPage : public plat::gui::PropertyPage {
 public:
  static constexpr int kWidthDu = 274;
  static constexpr int kHeightDu = 267;

  CWizPage(unsigned templateId, unsigned titleId);
  // Un-hides the bound page, so no live page stays hidden in the console's own sheets.
  ~CWizPage() override;

  // ---- Added operations ----
  virtual void OnSearchStep() {}
  virtual void OnSearchStart(int /*files*/) {}
  virtual void OnSearchEnd() {}
  virtual void SetConsoleWnd(IConsoleWizardHost* pView) { m_pConsoleWnd = pView; }
  // Remembers the live page, adds it to the sheet and resets it.
  virtual void AttachConfigPage(plat::gui::PropertySheet& sheet, CConfig* pConfig);
  virtual std::string GetProfilePath() const { return m_strPath; }
  virtual std::string GetProfileKind() const;
  virtual void SetHideInWizard(bool bHide);
  virtual CConfig* GetConfigPage() const { return m_pConfig; }
  // The context of the console's profile pages: its file dialogs and profile folders.
  void SetProfileContext(const CProfileContext& context) { m_context = context; }
  const CProfileContext& ProfileContext() const { return m_context; }
  // A new profile is written through the live page (which reports its own failure); an
  // existing one is left alone.
  virtual bool SaveProfile();
  // A path chooses the existing profile and opens it in the live page; "" empties the path.
  virtual bool LoadProfile(const std::string& path);
  virtual bool IsUseExisting() const { return m_nChoice == IDC_EXISTING; }
  virtual void UpdateChoice();

  // ---- The page ----
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool bSaveAndValidate) override;
  bool OnSetActive() override;
  long OnWizardBack() override;
  long OnWizardNext() override;
  void OnDestroyWindow() override;

  // Control handlers; a click on the choice radio id.
  virtual void OnChoiceButton(int id);
  virtual void OnNewProfile();
  virtual void OnUseExisting();
  virtual void OnBrowse();

  CDialogFields& Fields() { return m_fields; }
  // The items of combo 1262, newest first.
  const std::vector<std::string>& GetListedProfiles() const { return m_aListed; }

  std::string m_strPath;
  bool m_bHideWizard = false;
  IConsoleWizardHost* m_pConsoleWnd = nullptr;
  bool m_bHidden = false;
  unsigned m_nButtons = PSWIZB_BACK | PSWIZB_NEXT;
  CConfig* m_pConfig = nullptr;
  int m_nChoice = IDC_NEW;
  bool m_bBack = false;
  std::string m_strTitle;

 protected:
  // The page's texts and its choice buttons (id, UTF-8 text) in order.
  // The page's icon, shown beside its heading.
  virtual int PageIconId() const = 0;
  // The profile-choice radio buttons, in order; their texts are those of the page's template.
  virtual std::vector<int> ChoiceButtons() const;
  // The folder the page's file dialog opens in; a typed relative path is taken there.
  virtual std::string BrowseFolder() const;
  // The combo's list: the bound page's recent profiles.
  virtual std::vector<std::string> RecentProfiles() const;
  void SetListedProfiles(std::vector<std::string> items);
  // The choice radios of the group (first to last id).
  void CheckChoice(int firstId, int lastId);
  // Opens the chosen existing profile in the live page; when it cannot be opened the page says
  // so, leaves the live page empty and returns false (the wizard stays on the page).
  bool OpenExistingProfile();
  // A message of this page: captioned with its title.
  int ShowPageMessage(const std::string& text, long style) const;
  // The page's window while it exists (the parent of its messages and dialogs).
  wxWindow* PageWindow() const { return GetWindow(); }

 private:
  CProfileContext m_context;
  CDialogFields m_fields;
  std::vector<std::string> m_aListed;
  wxComboBox* m_pCombo = nullptr;
};

class CWizTaskWelcome : public CWizPage {
 public:
  CWizTaskWelcome();

  virtual void BindDatabasePage(CWizPage* p) { m_pgDatabase = p; }
  virtual void BindDestPage(CWizPage* p) { m_pgDest = p; }
  virtual void BindGeneralPage(CWizPage* p) { m_pgGeneral = p; }
  virtual void BindServerPage(CWizPage* p) { m_pgServer = p; }
  virtual void SetRecentListName(const std::string& name) { m_strRecentName = name; }

  // Finish: saves every new profile first, then writes the console task file in one save; the
  // old task file stays as it was unless everything succeeded.
  bool SaveProfile() override;
  bool OnInitDialog() override;
  long OnWizardNext() override { return LoadConsoleTask(); }
  void OnBrowse() override;
  // Next: hides or shows the bound pages and loads the profiles that the task file names.
  long LoadConsoleTask();
  // The bound pages in the order server, general, transfer, database (nulls left out).
  std::vector<CWizPage*> BoundPages() const;

  std::string m_strRecentName;
  CWizPage* m_pgDatabase = nullptr;
  CWizPage* m_pgServer = nullptr;
  CWizPage* m_pgDest = nullptr;
  CWizPage* m_pgGeneral = nullptr;
  CRecentProfileList m_recent;

 protected:
  int PageIconId() const override { return IDI_INSTALLER; }
  std::vector<std::string> RecentProfiles() const override;
  std::string BrowseFolder() const override;
};

class CWizSrvComplete : public plat::gui::PropertyPage {
 public:
  CWizSrvComplete();
  virtual void SetTaskPage(CWizTaskWelcome* p) { m_pTaskPage = p; }
  void CreateControls(wxWindow* parent) override;
  bool OnSetActive() override;
  bool OnWizardFinish() override;

  CWizTaskWelcome* m_pTaskPage = nullptr;
  std::string m_strTitle;
};
