/*
 * Connects the [Log] page's values to the profile file and to its dialog controls. ReadProfile and
 * WriteProfile pass the six values through one LogSettings record, and DoDataExchange copies them
 * to or from the controls. The auto-save flag decides whether the folder field and its browse
 * button are enabled. That is applied when the dialog starts and again on each click of the box.
 */
#include "profiles/page_log_config.h"

#include "platform/string_table.h"
#include "profiles/profile_ui.h"
#include "profiles/transfer_profile_io.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kTabIcon = 17;
}  // namespace

CPageLogConfig::CPageLogConfig(const CProfileContext& context) : CSettingsPage(context, IDD, IDS_LOG_PAGE_TITLE, kTabIcon) {}

BOOL CPageLogConfig::WriteProfile(plat::IniFile& ini) {
  // The braced list fills the record in member order: the folder, then the five flags.
  return transfer_profile::WriteLog(ini, {m_strFolder, m_bError, m_bInfo, m_bNotice, m_bReport, m_bAutoSave});
}

void CPageLogConfig::ReadProfile(const plat::IniFile& ini) {
  transfer_profile::LogSettings s;
  transfer_profile::ReadLog(ini, s);
  m_strFolder = s.folder;
  m_bError = s.error;
  m_bInfo = s.info;
  m_bNotice = s.notice;
  m_bReport = s.report;
  m_bAutoSave = s.autoSave;
}

void CPageLogConfig::EnableFolder() {
  // With no controls yet there is nothing to enable, and only the flag is kept.
  if (!Fields().GetControls()) return;
  for (int id : {IDC_LOG_FOLDER, IDC_LOG_BROWSE}) Fields().Enable(id, m_bAutoSave != 0);
}

void CPageLogConfig::OnAutoSaveClicked() {
  // The flag is flipped rather than read from the box, so it leads the controls until the next
  // save exchange overwrites it from the box.
  m_bAutoSave = !m_bAutoSave;
  EnableFolder();
}

bool CPageLogConfig::OnInitDialog() {
  EnableFolder();
  return true;
}

bool CPageLogConfig::DoDataExchange(bool save) {
  CDialogFields& f = Fields();
  // With no controls the exchange succeeds without touching the members, so a page that was never
  // shown cannot block.
  if (!f.GetControls()) return true;
  const std::pair<int, int*> boxes[] = {
      {IDC_ERROR, &m_bError}, {IDC_INFO, &m_bInfo}, {IDC_LOG_NOTICE, &m_bNotice}, {IDC_LOG_REPORT, &m_bReport},
      {IDC_AUTO_SAVE, &m_bAutoSave}};
  if (!save) {
    f.SetText(IDC_LOG_FOLDER, m_strFolder);
    // Any nonzero flag shows as checked.
    for (auto [id, member] : boxes) f.SetCheck(id, *member != 0);
    return true;
  }
  std::string text;
  // When the folder text cannot be read, the function returns before the check boxes are read, so
  // neither the folder nor the flags change.
  if (!f.GetText(IDC_LOG_FOLDER, text)) {
    Context().Ui().ShowMessage(f.GetControls(), plat::LoadString(IDS_BAD_CHARACTERS), GetTitle(), IProfileUi::Icon::Error);
    f.Focus(IDC_LOG_FOLDER);
    return false;
  }
  m_strFolder = text;
  for (auto [id, member] : boxes) *member = f.GetCheck(id);
  return true;
}
