#include "profiles/item_dlg.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace {
IProfileUi* g_pUi = nullptr;
}  // namespace

IProfileUi& DefaultProfileUi();  // the window implementation (item_dlg_window.cpp)

IProfileUi& ProfileUi() { return g_pUi ? *g_pUi : DefaultProfileUi(); }

CProfileUiScope::CProfileUiScope(IProfileUi* ui) : m_pPrevious(g_pUi) { g_pUi = ui; }
CProfileUiScope::~CProfileUiScope() { g_pUi = m_pPrevious; }

// ---- CDialogFields ----

namespace {
wxWindow* Control(wxWindow* w, int id) { return w ? w->FindWindow(id) : nullptr; }
}  // namespace

void CDialogFields::Attach(wxWindow* window) {
  m_pWindow = window;
  for (const auto& [id, text] : m_texts) SetText(id, text);
  for (const auto& [id, checked] : m_checks) SetCheck(id, checked);
  for (const auto& [id, enabled] : m_enabled) Enable(id, enabled);
}

void CDialogFields::Detach() {
  if (!m_pWindow) return;
  for (auto& [id, text] : m_texts) GetText(id, text);
  for (auto& [id, checked] : m_checks) checked = GetCheck(id);
  m_pWindow = nullptr;
}

bool CDialogFields::GetText(int id, std::string& text) const {
  wxWindow* c = Control(m_pWindow, id);
  if (!c) {
    auto it = m_texts.find(id);
    text = it == m_texts.end() ? std::string() : it->second;
    return true;
  }
  wxString value;
  if (auto* entry = dynamic_cast<wxTextEntry*>(c)) value = entry->GetValue();
  else value = c->GetLabel();
  auto cp = plat::gui::FromWx(value);
  if (!cp) return false;
  text = *cp;
  return true;
}

std::string CDialogFields::GetText(int id) const {
  std::string text;
  GetText(id, text);
  return text;
}

void CDialogFields::SetText(int id, const std::string& text) {
  m_texts[id] = text;
  wxWindow* c = Control(m_pWindow, id);
  if (!c) return;
  if (auto* entry = dynamic_cast<wxTextEntry*>(c)) entry->ChangeValue(plat::gui::ToWx(text));
  else c->SetLabel(plat::gui::ToWx(text));
}

int CDialogFields::GetCheck(int id) const {
  wxWindow* c = Control(m_pWindow, id);
  if (auto* box = dynamic_cast<wxCheckBox*>(c)) return box->GetValue() ? 1 : 0;
  if (auto* radio = dynamic_cast<wxRadioButton*>(c)) return radio->GetValue() ? 1 : 0;
  auto it = m_checks.find(id);
  return it == m_checks.end() ? 0 : it->second;
}

void CDialogFields::SetCheck(int id, int checked) {
  m_checks[id] = checked;
  wxWindow* c = Control(m_pWindow, id);
  if (auto* box = dynamic_cast<wxCheckBox*>(c)) box->SetValue(checked != 0);
  else if (auto* radio = dynamic_cast<wxRadioButton*>(c)) radio->SetValue(checked != 0);
}

void CDialogFields::Enable(int id, bool enable) {
  m_enabled[id] = enable;
  if (wxWindow* c = Control(m_pWindow, id)) c->Enable(enable);
}

bool CDialogFields::IsEnabled(int id) const {
  if (wxWindow* c = Control(m_pWindow, id)) return c->IsEnabled();
  auto it = m_enabled.find(id);
  return it == m_enabled.end() || it->second;
}

void CDialogFields::Show(int id, bool show) {
  if (wxWindow* c = Control(m_pWindow, id)) c->Show(show);
}

void CDialogFields::Focus(int id) {
  m_nFocus = id;
  if (wxWindow* c = Control(m_pWindow, id)) c->SetFocus();
}

// ---- CItemDlg ----

CItemDlg::CItemDlg(UINT nTemplateId, wxWindow* pParent) : m_nTemplateId(nTemplateId), m_pParent(pParent) {}

CItemDlg::~CItemDlg() = default;

void CItemDlg::SetValue(const std::string& value) { m_strValue = value; }
std::string CItemDlg::GetValue() const { return m_strValue; }
std::string CItemDlg::GetName() const { return m_strName; }
void CItemDlg::SetName(const std::string& name) { m_strName = name; }

int CItemDlg::EditModal(CConfig* pOwner) {
  m_pOwner = pOwner;
  return DoModal();
}

BOOL CItemDlg::UpdateData(BOOL bSaveAndValidate) { return DoDataExchange(bSaveAndValidate); }

BOOL CItemDlg::OnInitDialog() {
  m_fields.SetText(IDC_ITEM_NAME, m_strName);
  m_fields.SetText(IDC_ITEM_VALUE, m_strValue);
  return TRUE;
}

BOOL CItemDlg::DoDataExchange(BOOL) { return TRUE; }

BOOL CItemDlg::OnOK() {
  if (!UpdateData(TRUE)) return FALSE;
  EndDialog(IDOK);
  return TRUE;
}

void CItemDlg::OnCancel() { EndDialog(IDCANCEL); }

BOOL CItemDlg::FailField(int id, const std::string& text, const std::string& caption) {
  ProfileUi().ShowMessage(m_fields.GetWindow(), text, caption, IProfileUi::Icon::Error);
  m_fields.Focus(id);
  return FALSE;
}

BOOL CItemDlg::ReadField(int id, std::string& text, const std::string& caption) {
  if (m_fields.GetText(id, text)) return TRUE;
  return FailField(id, plat::LoadString(IDS_BAD_CHARACTERS), caption);
}
