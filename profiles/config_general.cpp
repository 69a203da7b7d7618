/*
 * Reads and writes the general profile: the [Directories] keys become entries mapping an id to a
 * directory, and [Control] NetType, [IP] SubnetMask and the advanced settings are stored in the
 * same file. DoDataExchange moves the two combo-box texts between the fields and the members and
 * rejects values that cannot be stored. Writing builds the whole INI in memory and saves it once,
 * and only a successful save clears the advanced settings' flag. In a wizard the page keeps asking
 * for directories until at least one exists or the user cancels.
 */
#include "profiles/config_general.h"

#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/string_table.h"
#include "profiles/common_dir_item.h"
#include "profiles/profile_ini_text.h"
#include "profiles/transfer_profile_io.h"
#include "resources/resource_ids.h"

namespace {

constexpr const char* kDirectories = "Directories";
constexpr const char* kControl = "Control";
constexpr const char* kIp = "IP";

}  // namespace

// Built on the first call and shared by every later caller.
const std::vector<std::string>& CConfigGeneral::NetTypeChoices() {
  static const auto list = Cp932Texts({"<ﾃﾞﾌｫﾙﾄ>", "TCP/IP", "LANMAN", "NetWare"});
  return list;
}

const std::vector<std::string>& CConfigGeneral::SubnetMaskChoices() {
  static const auto list = Cp932Texts({"255.255.0.0", "255.255.128.0", "255.255.192.0", "255.255.224.0", "255.255.240.0",
                                      "255.255.248.0", "255.255.252.0", "255.255.254.0", "255.255.255.0",
                                      "255.255.255.128", "255.255.255.192", "255.255.255.224", "255.255.255.240"});
  return list;
}

CConfigGeneral::CConfigGeneral(const CProfileContext& context) : CConfig(context, IDD), m_advanced(context) {
  CConfigSettings s;
  s.nCaptionId = IDS_GENERAL_CAPTION;
  s.strKind = "GeneralProfile";
  s.nTabIcon = 3;
  s.nRowIcon = 4;
  s.nFilterId = IDS_GENERAL_PROFILE_FILTER;
  s.strDefaultFileName = "General.ini";
  s.strDefaultExt = "ini";
  s.nOpenTitleId = IDS_OPEN_GENERAL_PROFILE;
  s.nSaveTitleId = IDS_SAVE_GENERAL_PROFILE;
  // The shared profile folder is preferred; the local one is used when the shared folder is empty.
  s.strInitialDir = AppProfileDir().empty() ? AppLocalProfileDir() : AppProfileDir();
  s.strPathLabelUtf8 = plat::DialogText(IDD_GENERAL_PAGE, IDT_LOCATION_LABEL);
  ApplySettings(s);
}

CConfigGeneral::~CConfigGeneral() = default;

CCommonDirItem* CConfigGeneral::GetDirectory(int index) const { return static_cast<CCommonDirItem*>(GetItemAt(index)); }

BOOL CConfigGeneral::ReadProfile() {
  plat::IniFile ini;
  // A missing file reads as an empty profile (a new one is saved there); a file that cannot be
  // read opens nothing, so that no save can replace what it holds.
  if (!LoadProfileFile(ini)) return FALSE;
  m_strSubnetMask = ini.GetString(kIp, "SubnetMask");
  m_strNetType = ini.GetString(kControl, "NetType");
  for (const std::string& id : ini.KeyNames(kDirectories)) {
    // Ids are unique ignoring case, so of the keys Bin and BIN only the first becomes an entry.
    if (ItemNameExists(id, nullptr)) continue;
    CItemDlg* entry = CreateItem();
    entry->SetName(id);
    entry->SetValue(ini.GetString(kDirectories, id));
    AddItem(entry);
  }
  m_advanced.ReadSettings(ini);
  return TRUE;
}

BOOL CConfigGeneral::WriteProfile(const std::string& path) {
  plat::IniFile ini;
  if (!transfer_profile::LoadForWrite(ini, path)) return FALSE;
  // An empty type, or one starting with '<' as the first list choice does, counts as the default
  // and is passed to SetOrDelete as an empty string.
  const bool defaultType = m_strNetType.empty() || m_strNetType.front() == '<';
  // [Directories] is rewritten from the entries in their current order, one key for each entry
  // name.
  if (!profile_ini::RewriteSection(
          ini, kDirectories, m_aItems, [](const auto& e) { return e->GetName(); },
          [](const auto& e) { return e->GetValue(); }) ||
      !profile_ini::SetOrDelete(ini, kControl, "NetType", defaultType ? std::string() : m_strNetType) ||
      !profile_ini::SetOrDelete(ini, kIp, "SubnetMask", m_strSubnetMask) || !m_advanced.WriteSettings(ini) ||
      !ini.Save(path))
    return FALSE;
  // Only the advanced settings' flag is cleared here, and only after the save succeeded.
  m_advanced.SetModified(false);
  return TRUE;
}

CItemDlg* CConfigGeneral::CreateItem() { return new CCommonDirItem(); }

void CConfigGeneral::InsertColumns() {
  m_ctlList.InsertColumn(0, plat::LoadString(IDS_COLUMN_ID), CConfigListCtrl::Align::Left, 150);
  m_ctlList.InsertColumn(1, plat::LoadString(IDS_COLUMN_DIRECTORY), CConfigListCtrl::Align::Left, 285);
}

void CConfigGeneral::OnListFilled() {
  // Runs after the rows are filled and before the fields are shown, so an unset type shows the
  // first choice.
  if (m_strNetType.empty()) m_strNetType = NetTypeChoices().front();
}

BOOL CConfigGeneral::IsModified() const { return CConfig::IsModified() || m_advanced.IsModified(); }

BOOL CConfigGeneral::PrepareWizardPage() {
  if (m_bHideInWizard) return FALSE;
  if (GetItemCount() == 0) {
    OnButtonAdd();
    // Unlike the transfer page, an empty general page is skipped: it returns 0 when the user
    // cancels the first Add.
    if (GetItemCount() == 0) return FALSE;  // the first Add was cancelled
  }
  while (AskPageYesNo(plat::LoadString(IDS_ADD_MORE), IProfileUi::Icon::Question)) OnButtonAdd();
  return GetItemCount() > 0;
}

bool CConfigGeneral::DoDataExchange(bool bSaveAndValidate) {
  CConfig::DoDataExchange(bSaveAndValidate);
  if (!bSaveAndValidate) {
    Fields().SetText(IDC_SUBNET_MASK, m_strSubnetMask);
    Fields().SetText(IDC_NET_TYPE, m_strNetType);
    return true;
  }
  std::string mask, type;
  // Fails when either text cannot be taken from its field. Focus then goes to the mask field.
  if (!Fields().GetText(IDC_SUBNET_MASK, mask) || !Fields().GetText(IDC_NET_TYPE, type)) {
    ShowPageMessage(plat::LoadString(IDS_BAD_CHARACTERS), IProfileUi::Icon::Error);
    Fields().Focus(IDC_SUBNET_MASK);
    return false;
  }
  // The mask is checked before the type, so only the first bad field gets the focus.
  const int badId = !profile_ini::IsStorableValue(mask) ? IDC_SUBNET_MASK
                    : !profile_ini::IsStorableValue(type) ? IDC_NET_TYPE
                                                           : 0;
  if (badId) {
    ShowPageMessage(profile_ini::BadValueMessage(), IProfileUi::Icon::Error);
    Fields().Focus(badId);
    return false;
  }
  // The flag is raised only when a value actually changed. The members are updated only after both
  // checks pass, so a rejected input leaves the old values in place.
  if (mask != m_strSubnetMask || type != m_strNetType) SetModifiedFlag(true);
  m_strSubnetMask = mask;
  m_strNetType = type;
  return true;
}

int CConfigGeneral::RunAdvancedDlg() {
  // The dialog gets the page's current controls before it is shown modally.
  m_advanced.SetParentControls(Fields().GetControls());
  return m_advanced.DoModal();
}

void CConfigGeneral::OnAdvanced() { RunAdvancedDlg(); }
