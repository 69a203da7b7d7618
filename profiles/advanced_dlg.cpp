/*
 * Model of a profile settings dialog for a discard server, its port, two command lines and a list
 * of named variables, read from and written to the Control and Variables sections of a profile INI
 * file. m_aVariables owns the variables, and the list control holds raw pointers to them as item
 * data. Changes are staged: added items are flagged new, removed ones flagged deleted, and the
 * first edit of an existing item saves its name and value in m_originals. DoDataExchange validates
 * the fields and commits the staged changes, while OnUndo and OnCancel revert them; m_bModified
 * returns to its value at open on undo.
 */
#include "profiles/advanced_dlg.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "profiles/config.h"
#include "profiles/profile_ini_text.h"
#include "profiles/transfer_profile_io.h"
#include "profiles/variable_item.h"
#include "resources/resource_ids.h"

namespace {
// Resource string ids of the "name=value" variables that RestoreDefaults adds.
constexpr UINT kDefaultVariables[] = {29, 30, 31, 32, 33, 34};
// Image position passed to GetSmallImagePos for every variable row.
constexpr int kRowIcon = 5;

constexpr const char* kControl = "Control";
constexpr const char* kVariables = "Variables";

}  // namespace

// Each list is built once on first use; the first entry of each is what RestoreDefaults puts into
// its field.
const std::vector<std::string>& CAdvancedDlg::DiscardServerChoices() {
  static const auto list = Cp932Texts({"`DiscardServer`"});
  return list;
}
const std::vector<std::string>& CAdvancedDlg::ServerPortChoices() {
  static const auto list =
      Cp932Texts({"`ServerPort`", "discard : 9", "ftp : 21", "telnet : 23", "smtp 25", "http : 80", "pop3 : 110"});
  return list;
}
const std::vector<std::string>& CAdvancedDlg::Command32Choices() {
  static const auto list = Cp932Texts({"Tovex.exe qzbat32.tvb /C `Start32`", "Tovex.exe qzbat32.tvb /C Start32.wbt"});
  return list;
}
const std::vector<std::string>& CAdvancedDlg::Command16Choices() {
  static const auto list =
      Cp932Texts({"Tovex.exe qzbat16r.tvb /C `Start16`", "Tovex.exe qzbat16r.tvb /C Start16.wbt"});
  return list;
}

CAdvancedDlg::CAdvancedDlg(const CProfileContext& context) : CDialogModel(context) {}

// Clears the list before the variables are freed, so the control holds no pointers to freed items.
CAdvancedDlg::~CAdvancedDlg() { DeleteAllVariables(); }

// ---- Operations ----

void CAdvancedDlg::SetModified(bool bModified) { m_bModified = bModified ? 1 : 0; }

int CAdvancedDlg::IsModified() const { return m_bModified; }

// Names are compared case-insensitively as code page 932 text. Deleted items and pExcept are
// skipped, so an item being edited does not clash with itself. Returns 1 or 0.
int CAdvancedDlg::VariableExists(const std::string& name, const CVariableItem* pExcept) const {
  for (const auto& v : m_aVariables) {
    if (v.get() != pExcept && !v->IsDeleted() && plat::cp932::EqualsNoCase(v->GetName(), name)) return 1;
  }
  return 0;
}

// Each backquoted span must name a defined variable: "a `x` b" needs variable x. Searching with
// cp932::Find keeps a backquote byte inside a double-byte character from counting. The check stops
// at the first unpaired backquote or unknown name; with bReport false it stays silent.
int CAdvancedDlg::CheckReferences(IDialogControls* pOwner, const std::string& text, bool bReport) {
  const std::string caption = plat::LoadString(IDS_PARAMETER_ERROR);
  std::size_t open = plat::cp932::Find(text, '`');
  while (open != std::string::npos) {
    const std::size_t close = plat::cp932::Find(text, '`', open + 1);
    if (close == std::string::npos) {
      if (bReport)
        Context().Ui().ShowMessage(pOwner, plat::FormatMessage(plat::LoadString(IDS_MISSING_BACKQUOTE), {text}), caption,
                                IProfileUi::Icon::Error);
      return 0;
    }
    const std::string name = text.substr(open + 1, close - open - 1);
    if (!VariableExists(name, nullptr)) {
      if (bReport)
        Context().Ui().ShowMessage(pOwner, plat::FormatMessage(plat::LoadString(IDS_UNDEFINED_VARIABLE), {name}), caption,
                                IProfileUi::Icon::Error);
      return 0;
    }
    open = plat::cp932::Find(text, '`', close + 1);
  }
  return 1;
}

std::string CAdvancedDlg::PortValue(const std::string& portText) {
  // Keeps the text after the first colon, so "http : 80" gives " 80" with its leading space; text
  // without a colon is kept whole.
  const std::size_t colon = portText.find(':');  // never a trail byte
  if (colon == std::string::npos) return portText;
  return portText.substr(colon + 1);
}

bool CAdvancedDlg::WriteSettings(plat::IniFile& ini) const {
  // In Discard.ini mode the reference string is written instead of the server text.
  const std::string discard = m_bDiscardIni ? plat::LoadString(IDS_DISCARD_SERVER_REF) : m_strDiscardServer;
  // && stops at the first failed write and returns false. The Variables section is rewritten with
  // only the items not flagged deleted.
  return profile_ini::SetOrDelete(ini, kControl, "DiscardServer", discard) &&
         profile_ini::SetOrDelete(ini, kControl, "ServerPort", PortValue(m_strServerPort)) &&
         profile_ini::SetOrDelete(ini, kControl, "CommandLine", m_strCommand16) &&
         profile_ini::SetOrDelete(ini, kControl, "CommandLine32", m_strCommand32) &&
         profile_ini::RewriteSection(
             ini, kVariables, GetDefinedVariables(), [](const auto& v) { return v.first; },
             [](const auto& v) { return v.second; });
}

void CAdvancedDlg::ReadSettings(const plat::IniFile& ini) {
  // Existing items, list rows and saved originals are dropped first, so nothing from the previous
  // profile remains.
  DeleteAllVariables();
  m_strDiscardServer = ini.GetString(kControl, "DiscardServer");
  // Discard.ini mode is read back from the stored value, compared case-insensitively.
  m_bDiscardIni = plat::cp932::EqualsNoCase(m_strDiscardServer, "`discardserver`") ? 1 : 0;
  m_strServerPort = ini.GetString(kControl, "ServerPort");
  m_strCommand16 = ini.GetString(kControl, "CommandLine");
  m_strCommand32 = ini.GetString(kControl, "CommandLine32");
  for (const std::string& name : ini.KeyNames(kVariables)) {
    // Read items are neither new nor deleted, so undo keeps them.
    auto v = std::make_unique<CVariableItem>();
    v->SetName(name);
    v->SetValue(ini.GetString(kVariables, name));
    m_aVariables.push_back(std::move(v));
  }
  // Another profile's settings: nothing of them is unsaved yet.
  m_bModified = 0;
}

int CAdvancedDlg::WriteProfile(const std::string& path) {
  plat::IniFile ini;
  // Modified is cleared only when loading, writing and saving all succeed.
  if (!transfer_profile::LoadForWrite(ini, path) || !WriteSettings(ini) || !ini.Save(path)) return 0;
  m_bModified = 0;
  return 1;
}

int CAdvancedDlg::ReadProfile(const std::string& path) {
  plat::IniFile ini;
  // Always returns 1, even when the file cannot be loaded.
  ini.Load(path);  // a missing file reads as empty settings
  ReadSettings(ini);
  return 1;
}

void CAdvancedDlg::AddDefaultVariable(UINT id) {
  const std::string text = plat::LoadString(id);
  const std::size_t eq = plat::cp932::Find(text, '=');
  // Text without '=' or with an empty name adds nothing; "X=1" gives name X and value 1.
  if (eq == std::string::npos || eq == 0) return;
  auto v = std::make_unique<CVariableItem>();
  // Flagged new, so OnUndo drops it again.
  v->SetNew(TRUE);
  v->SetName(text.substr(0, eq));
  v->SetValue(text.substr(eq + 1));
  m_aVariables.push_back(std::move(v));
  m_bModified = 1;
}

void CAdvancedDlg::ShowSettings() {
  // The list is cleared before it is refilled, so rows are not doubled.
  m_ctlList.DeleteAllItems();
  FillVariableList();
  Fields().SetCheck(IDC_DISCARD_INI, m_bDiscardIni);
  SetDiscardIniMode(m_bDiscardIni != 0);
  Fields().SetText(IDC_COMMAND16, m_strCommand16);
  Fields().SetText(IDC_COMMAND32, m_strCommand32);
  Fields().SetText(IDC_DISCARD_SERVER, m_strDiscardServer);
  Fields().SetText(IDC_SERVER_PORT, m_strServerPort);
}

void CAdvancedDlg::SetDiscardIniMode(bool bOn) {
  Fields().Enable(IDC_DISCARD_SERVER, !bOn);
  Fields().Enable(IDC_SERVER_PORT, !bOn);
  Fields().SetText(IDC_DISCARD_SERVER, bOn ? plat::LoadString(IDS_DISCARD_SERVER_REF) : std::string());
  Fields().SetText(IDC_SERVER_PORT, bOn ? plat::LoadString(IDS_SERVER_PORT_REF) : std::string());
}

void CAdvancedDlg::FillVariableList() {
  for (const auto& v : m_aVariables)
    if (!v->IsDeleted()) AppendRow(v.get());
}

void CAdvancedDlg::RestoreDefaults() {
  for (const auto& v : m_aVariables)
    if (m_ctlList.FindItem(v.get()) >= 0) v->SetDeleted(TRUE);
  m_ctlList.DeleteAllItems();
  SetDiscardIniMode(true);
  Fields().SetCheck(IDC_DISCARD_INI, 1);
  // These overwrite the reference texts that SetDiscardIniMode(true) just wrote with the first
  // choice of each list.
  Fields().SetText(IDC_DISCARD_SERVER, DiscardServerChoices().front());
  Fields().SetText(IDC_SERVER_PORT, ServerPortChoices().front());
  Fields().SetText(IDC_COMMAND16, Command16Choices().front());
  Fields().SetText(IDC_COMMAND32, Command32Choices().front());
  for (UINT id : kDefaultVariables) AddDefaultVariable(id);
  FillVariableList();
}

void CAdvancedDlg::DeleteAllVariables() {
  m_ctlList.DeleteAllItems();
  // The list is cleared before the items are freed, so no row points at a freed item.
  m_aVariables.clear();
  m_originals.clear();
}

std::vector<std::pair<std::string, std::string>> CAdvancedDlg::GetDefinedVariables() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& v : m_aVariables)
    if (!v->IsDeleted()) out.emplace_back(v->GetName(), v->GetValue());
  return out;
}

// ---- The dialog ----

std::string CAdvancedDlg::GetCaption() const {
  // An empty caption when the text cannot be converted to code page 932.
  return plat::cp932::FromUtf8(plat::DialogText(IDD_ADVANCED, IDT_CAPTION)).value_or(std::string());
}

int CAdvancedDlg::AppendRow(CVariableItem* pItem) {
  const int image = Context().Resources().GetSmallImagePos(kRowIcon);
  // -1 appends the row; the item pointer stored as row data is what OnEdit and OnDelete read back.
  const int row = m_ctlList.InsertItem(-1, pItem->GetName(), image, pItem);
  if (row >= 0) m_ctlList.SetItemText(row, 1, pItem->GetValue());
  return row;
}

BOOL CAdvancedDlg::OnInitDialog() {
  // Columns are added only once, because the same model can open the dialog again.
  if (m_ctlList.GetColumnCount() == 0) {
    m_ctlList.InsertColumn(0, plat::LoadString(IDS_NAME), CConfigListCtrl::Align::Left, 150);
    m_ctlList.InsertColumn(1, plat::LoadString(IDS_EXPRESSION), CConfigListCtrl::Align::Left, 285);
  }
  // Saved so that OnUndo can restore the modified state the dialog opened with.
  m_bModifiedAtOpen = m_bModified;
  m_originals.clear();
  ShowSettings();
  return TRUE;
}

BOOL CAdvancedDlg::UpdateData(BOOL bSaveAndValidate) { return DoDataExchange(bSaveAndValidate); }

BOOL CAdvancedDlg::CheckField(int id, const std::string& text) {
  // The field must be storable in the INI file first, then its references must resolve; focus
  // moves to the field that failed.
  if (!profile_ini::IsStorableValue(text)) {
    Context().Ui().ShowMessage(Fields().GetControls(), profile_ini::BadValueMessage(), GetCaption(), IProfileUi::Icon::Error);
    Fields().Focus(id);
    return FALSE;
  }
  if (!CheckReferences(Fields().GetControls(), text, true)) {
    Fields().Focus(id);
    return FALSE;
  }
  return TRUE;
}

BOOL CAdvancedDlg::DoDataExchange(BOOL bSaveAndValidate) {
  // Without saving, the members are only copied into the controls.
  if (!bSaveAndValidate) {
    Fields().SetText(IDC_DISCARD_SERVER, m_strDiscardServer);
    Fields().SetText(IDC_COMMAND16, m_strCommand16);
    Fields().SetText(IDC_COMMAND32, m_strCommand32);
    Fields().SetText(IDC_SERVER_PORT, m_strServerPort);
    Fields().SetCheck(IDC_DISCARD_INI, m_bDiscardIni);
    return TRUE;
  }
  struct Field {
    int id;
    std::string text;
  } fields[] = {{IDC_DISCARD_SERVER, {}}, {IDC_SERVER_PORT, {}}, {IDC_COMMAND16, {}}, {IDC_COMMAND32, {}}};
  for (Field& f : fields) {
    // A GetText failure is reported as bad characters and stops before any other check.
    if (!Fields().GetText(f.id, f.text)) {
      Context().Ui().ShowMessage(Fields().GetControls(), plat::LoadString(IDS_BAD_CHARACTERS), GetCaption(),
                              IProfileUi::Icon::Error);
      Fields().Focus(f.id);
      return FALSE;
    }
  }
  const int mode = Fields().GetCheck(IDC_DISCARD_INI) ? 1 : 0;
  // Every text's references are checked, also the Discard.ini mode's "`DiscardServer`" and "`ServerPort`".
  for (const Field& f : fields)
    if (!CheckField(f.id, f.text)) return FALSE;
  // Commits only after every field has passed, so a failed check leaves the staged variable
  // changes undoable.
  CommitVariables();
  const std::string& discard = fields[0].text;
  const std::string& port = fields[1].text;
  const std::string& command16 = fields[2].text;
  const std::string& command32 = fields[3].text;
  // This only sets the flag, never clears it, because variable edits may already have set it.
  if (discard != m_strDiscardServer || port != m_strServerPort || command16 != m_strCommand16 ||
      command32 != m_strCommand32 || mode != m_bDiscardIni)
    m_bModified = 1;
  m_strDiscardServer = discard;
  m_strServerPort = port;
  m_strCommand16 = command16;
  m_strCommand32 = command32;
  m_bDiscardIni = mode;
  return TRUE;
}

void CAdvancedDlg::CommitVariables() {
  // Items flagged deleted are freed here; their rows were already removed from the list.
  std::erase_if(m_aVariables, [](const auto& v) { return v->IsDeleted(); });
  for (const auto& v : m_aVariables) v->SetNew(FALSE);
  // Committed values become the new baseline for undo.
  m_originals.clear();
}

BOOL CAdvancedDlg::OnOK() {
  if (!UpdateData(TRUE)) return FALSE;
  EndDialog(IDOK);
  return TRUE;
}

void CAdvancedDlg::OnCancel() {
  OnUndo();
  EndDialog(IDCANCEL);
}

void CAdvancedDlg::OnUndo() {
  m_ctlList.DeleteAllItems();
  // The rows are cleared first because they point at new items freed here. The other items lose
  // their deleted flag and get back the values saved at their first edit.
  std::erase_if(m_aVariables, [](const auto& v) { return v->IsNew(); });
  for (const auto& v : m_aVariables) {
    v->SetDeleted(FALSE);
    auto it = m_originals.find(v.get());
    if (it != m_originals.end()) {
      v->SetName(it->second.name);
      v->SetValue(it->second.value);
    }
  }
  m_originals.clear();
  ShowSettings();
  // Set after ShowSettings.
  m_bModified = m_bModifiedAtOpen;
}

void CAdvancedDlg::OnAdd() {
  auto v = std::make_unique<CVariableItem>();
  v->SetNew(TRUE);
  // On cancel the unique_ptr frees the unused item.
  if (EditVariable(v.get()) == IDCANCEL) return;
  m_bModified = 1;
  m_aVariables.push_back(std::move(v));
  AppendRow(m_aVariables.back().get());
}

void CAdvancedDlg::OnEdit() {
  for (int row = m_ctlList.GetNextSelected(-1); row >= 0; row = m_ctlList.GetNextSelected(row)) {
    auto* v = static_cast<CVariableItem*>(m_ctlList.GetItemData(row));
    if (!v) continue;
    // Only the first edit of an existing item is saved, so undo goes back to its value from before
    // the dialog opened or the last commit; new items need none because undo drops them.
    if (!v->IsNew() && !m_originals.count(v)) m_originals[v] = {v->GetName(), v->GetValue()};
    if (EditVariable(v) != IDOK) continue;
    m_bModified = 1;
    m_ctlList.SetItemText(row, 0, v->GetName());
    m_ctlList.SetItemText(row, 1, v->GetValue());
  }
}

void CAdvancedDlg::OnDelete() {
  std::vector<std::string> names;
  for (int row = m_ctlList.GetNextSelected(-1); row >= 0; row = m_ctlList.GetNextSelected(row))
    names.push_back(m_ctlList.GetItemText(row, 0));
  if (names.empty() || ConfirmDelete(names) == IDCANCEL) return;
  m_bModified = 1;
  // Starts again from -1 each time because deleting a row shifts the ones after it; the loop ends
  // when no row is selected. Items are only flagged here and are freed at commit.
  for (int row = m_ctlList.GetNextSelected(-1); row >= 0; row = m_ctlList.GetNextSelected(-1)) {
    if (auto* v = static_cast<CVariableItem*>(m_ctlList.GetItemData(row))) v->SetDeleted(TRUE);
    m_ctlList.DeleteItem(row);
  }
}

void CAdvancedDlg::OnDiscardIniClicked() { SetDiscardIniMode(Fields().GetCheck(IDC_DISCARD_INI) != 0); }

// The item's own modal result, which callers compare with IDOK or IDCANCEL.
int CAdvancedDlg::EditVariable(CVariableItem* pItem) { return pItem->EditModal(this); }

int CAdvancedDlg::ConfirmDelete(const std::vector<std::string>& names) {
  return Context().Windows().ConfirmDeleteWithoutNote(Fields().GetControls(), names);
}
