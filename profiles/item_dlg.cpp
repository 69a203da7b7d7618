#include "profiles/item_dlg.h"

#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace {
IItemWindows* g_pItemWindows = nullptr;
}  // namespace

void InstallItemWindows(IItemWindows* windows) { g_pItemWindows = windows; }
IItemWindows* GetItemWindows() { return g_pItemWindows; }

CItemDlg::CItemDlg(UINT nTemplateId) : m_nTemplateId(nTemplateId) {}

CItemDlg::~CItemDlg() = default;

void CItemDlg::SetValue(const std::string& value) { m_strValue = value; }
std::string CItemDlg::GetValue() const { return m_strValue; }
std::string CItemDlg::GetName() const { return m_strName; }
void CItemDlg::SetName(const std::string& name) { m_strName = name; }
std::string CItemDlg::GetDialogCaption() const { return std::string(); }

void CItemDlg::SetParentControls(std::unique_ptr<IDialogControls> pParent) {
  m_pKeptParent = std::move(pParent);
  m_pParent = m_pKeptParent.get();
}

int CItemDlg::EditModal(CConfig* pOwner) {
  m_pOwner = pOwner;
  return DoModal();
}

int CItemDlg::DoModal() {
  m_nModalResult = IDCANCEL;
  return g_pItemWindows ? g_pItemWindows->RunDialog(*this) : IDCANCEL;
}

void CItemDlg::BeginDialog(std::unique_ptr<IDialogControls> controls, IItemDialogView* view) {
  m_nModalResult = IDCANCEL;
  m_fields = CDialogFields();
  m_fields.Attach(std::move(controls));
  m_pView = view;
  OnInitDialog();
}

int CItemDlg::FinishDialog() {
  m_pView = nullptr;
  m_fields.Detach();
  return m_nModalResult;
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

void CItemDlg::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_pView) m_pView->EndModal(nResult);
}

void CItemDlg::NotifyView() {
  if (m_pView) m_pView->StateChanged();
}

BOOL CItemDlg::FailField(int id, const std::string& text, const std::string& caption) {
  ProfileUi().ShowMessage(m_fields.GetControls(), text, caption, IProfileUi::Icon::Error);
  m_fields.Focus(id);
  return FALSE;
}

BOOL CItemDlg::ReadField(int id, std::string& text, const std::string& caption) {
  if (m_fields.GetText(id, text)) return TRUE;
  return FailField(id, plat::LoadString(IDS_BAD_CHARACTERS), caption);
}
