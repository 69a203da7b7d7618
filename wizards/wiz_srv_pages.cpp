/*
 * Implements the console-setup wizard's server pages. When the general page has neither a path nor
 * recent profiles, it proposes a default general profile. On Next, the transfer page chooses from
 * its choice which of the destination configuration's settings pages, the explanation page
 * m_pgDest2 and the file list the sheet will show. It does this by setting hide flags on the
 * CConfigDest it was attached to and on m_pgDest2. Its destructor leaves the generic and log hide
 * flags cleared, and activation copies known directories from the general configuration given by
 * SetGeneralConfig.
 */
#include "wizards/wiz_srv_pages.h"

#include <wx/sizer.h>

#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/settings_page_window.h"
#include "profiles/transfer_profile_io.h"
#include "resources/resource_ids.h"

// ---- CWizSrvWelcome ----

CWizSrvWelcome::CWizSrvWelcome() : CWizPage(IDD_WIZ_SRV_WELCOME, IDS_SERVER_TITLE) {}

int CWizSrvWelcome::PageIconId() const { return IDI_SERVER; }

// ---- CWizSrvGeneral ----

CWizSrvGeneral::CWizSrvGeneral() : CWizPage(IDD_WIZ_SRV_GENERAL, IDS_GENERAL_TITLE) {}

int CWizSrvGeneral::PageIconId() const { return IDI_PROPERTIES; }

std::string CWizSrvGeneral::FindDefaultProfile(const std::string& settingsFile, const std::string& profileDir,
                                               const std::string& localProfileDir) {
  const std::string named = plat::GetPrivateProfileString("Control", "GeneralProfile", "", settingsFile);
  // The entry in the settings file wins whenever IsProfileFile accepts the file it names.
  if (IsProfileFile(named)) return named;
  // localProfileDir is used only when profileDir is empty.
  const std::string folder = !profileDir.empty() ? profileDir : localProfileDir;
  if (folder.empty()) return std::string();  // never a profile in the root of the file system
  // A separator is added only when one is missing: both "/p" and "/p/" give "/p/General.ini".
  const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + "General.ini";
  return IsProfileFile(candidate) ? candidate : std::string();
}

bool CWizSrvGeneral::OnInitDialog() {
  CWizPage::OnInitDialog();
  // A path the console task gave the page stays; so does a recent list to choose from.
  if (!GetListedProfiles().empty() || !m_strPath.empty()) return true;
  const IConfigAppResources& app = ProfileContext().Resources();
  const std::string path = FindDefaultProfile("vidiv.ini", app.GetProfileDir(), app.GetLocalProfileDir());
  Fields().SetText(IDC_WIZ_PROFILE, path);
  // When nothing is found the field is emptied but m_nChoice keeps its value; UpdateChoice still
  // runs.
  if (!path.empty()) {
    m_strPath = path;
    m_nChoice = IDC_EXISTING;
  }
  UpdateChoice();
  return true;
}

// ---- CWizSrvDest2 ----

CWizSrvDest2::CWizSrvDest2() : plat::gui::PropertyPage(IDD_WIZ_SRV_DEST2), m_strTitle(plat::LoadString(IDS_DEST2_TITLE)) {
  SetTitle(m_strTitle);
  // Uses the same width and height as the other wizard pages.
  SetTemplateSize(CWizPage::kWidthDu, CWizPage::kHeightDu);
}

void CWizSrvDest2::CreateControls(wxWindow* parent) {
  // Only the heading frame with the help icon and a stretch spacer; the page has no input
  // controls.
  BuildWizardPageFrame(parent, IDD_WIZ_SRV_DEST2, IDI_HELP)->AddStretchSpacer();
}

// ---- CWizSrvDest ----

CWizSrvDest::CWizSrvDest() : CWizPage(IDD_WIZ_SRV_DEST, IDS_DEST_TITLE) {
  m_nChoice = IDC_CHOICE_SEND;
  // The height is 271 dialog units rather than kHeightDu.
  SetTemplateSize(kWidthDu, 271);
}

CWizSrvDest::~CWizSrvDest() {
  if (CConfigDest* dest = Dest()) {
    dest->SetHideGenericPage(false);
    dest->SetHideLogPage(false);
  }
}

// Unchecked cast: the configuration attached to this page must be a CConfigDest.
CConfigDest* CWizSrvDest::Dest() const { return static_cast<CConfigDest*>(m_pConfig); }

int CWizSrvDest::PageIconId() const { return IDI_TRANSFER; }

std::vector<int> CWizSrvDest::ChoiceButtons() const {
  return {IDC_CHOICE_SEND, IDC_CHOICE_RECEIVE, IDC_NEW, IDC_EXISTING};
}

void CWizSrvDest::AttachConfigPage(plat::gui::PropertySheet& sheet, CConfig* pConfig) {
  // The settings pages are added before the explanation page, and both come before the base class
  // attaches the configuration page.
  if (auto* dest = static_cast<CConfigDest*>(pConfig)) AddSettingsPages(sheet, *dest);
  sheet.AddPage(&m_pgDest2);
  CWizPage::AttachConfigPage(sheet, pConfig);
}

void CWizSrvDest::SetHideInWizard(bool bHide) {
  CWizPage::SetHideInWizard(bHide);
  // Hiding this page also hides the generic page, the log page and the explanation page.
  if (CConfigDest* dest = Dest()) {
    dest->SetHideGenericPage(bHide);
    dest->SetHideLogPage(bHide);
  }
  m_pgDest2.SetHideInWizard(bHide);
}

bool CWizSrvDest::SaveProfile() {
  // Only a new profile has its log folder rewritten; an existing profile is saved as it is.
  if (CConfigDest* dest = Dest(); dest && !IsUseExisting()) {
    CPageLogConfig& log = dest->LogPage();
    log.m_strFolder = transfer_profile::ResolveLogFolder(log.m_strFolder, m_strPath);
  }
  return CWizPage::SaveProfile();
}

void CWizSrvDest::UpdateChoice() {
  // CheckChoice runs over the range SEND..EXISTING only when the current choice lies inside that
  // range.
  if (m_nChoice >= IDC_CHOICE_SEND && m_nChoice <= IDC_EXISTING) CheckChoice(IDC_CHOICE_SEND, IDC_EXISTING);
}

void CWizSrvDest::OnChoiceButton(int id) {
  if (id == IDC_CHOICE_SEND || id == IDC_CHOICE_RECEIVE) {
    OnNewProfile();
    // m_nChoice is set after OnNewProfile, so it ends up as the send or receive id.
    m_nChoice = id;
    return;
  }
  CWizPage::OnChoiceButton(id);
}

bool CWizSrvDest::OnSetActive() {
  if (m_bHidden) return false;
  if (CConfigDest* dest = Dest()) {
    // Without a general configuration the known directories are cleared.
    if (m_pGeneralConfig) dest->SetKnownDirectoriesFrom(*m_pGeneralConfig);
    else dest->ClearKnownDirectories();
  }
  // The hide-wizard box can be used only when an existing profile is chosen.
  Fields().Enable(IDC_HIDE_WIZARD, IsUseExisting());
  return CWizPage::OnSetActive();
}

void CWizSrvDest::ShowPages(bool settings, bool explanation, bool fileList) {
  CConfigDest* dest = Dest();
  dest->SetHideGenericPage(!settings);
  dest->SetHideLogPage(!settings);
  dest->SetHideInWizard(!fileList);
  m_pgDest2.SetHideInWizard(!explanation);
}

long CWizSrvDest::OnWizardNext() {
  m_bBack = false;
  // A failed exchange keeps the wizard on this page.
  if (!DoDataExchange(true)) return plat::gui::kWizardStay;
  CConfigDest* dest = Dest();
  // With no configuration the wizard goes on with nothing reset or hidden.
  if (!dest) return plat::gui::kWizardGoOn;
  dest->ResetProfile();
  switch (m_nChoice) {
    case IDC_CHOICE_SEND:
    case IDC_CHOICE_RECEIVE:
      // Send gives direction 1 and receive gives 0; both show the settings pages, the explanation
      // page and the file list.
      dest->SetDirection(m_nChoice == IDC_CHOICE_SEND ? 1 : 0);
      ShowPages(true, true, true);
      break;
    case IDC_NEW:
      // A new connect-only profile shows the settings pages but skips the explanation page and the
      // file list.
      ShowPages(true, false, false);
      break;
    default:
      // If the existing profile fails to open, the wizard stays; m_bHideWizard skips the settings
      // pages and the file list, and the explanation page is always skipped.
      if (!OpenExistingProfile()) return plat::gui::kWizardStay;
      ShowPages(!m_bHideWizard, false, !m_bHideWizard);
      break;
  }
  return plat::gui::kWizardGoOn;
}
