/*
 * Base model of an entry: it holds the name and value, writes them into the two fields on init,
 * and ends with IDOK only after UpdateData's exchange succeeds. Failed checks go through
 * FailField, which shows the message over the bound window and moves the focus to the field.
 */
#include "profiles/item_dlg.h"

#include "platform/string_table.h"
#include "profiles/config.h"
#include "resources/resource_ids.h"

CItemDlg::CItemDlg(UINT nTemplateId) : m_nTemplateId(nTemplateId) {}

CItemDlg::~CItemDlg() = default;

void CItemDlg::SetValue(const std::string& value) { m_strValue = value; }
std::string CItemDlg::GetValue() const { return m_strValue; }
std::string CItemDlg::GetName() const { return m_strName; }
void CItemDlg::SetName(const std::string& name) { m_strName = name; }
std::string CItemDlg::GetDialogCaption() const { return std::string(); }

// An owner page's context wins over the entry's own.
const CProfileContext& CItemDlg::Context() const { return m_pOwner ? m_pOwner->Context() : CDialogModel::Context(); }

int CItemDlg::EditModal(CConfig* pOwner) {
  // The owner stays set after the run and keeps providing Context.
  m_pOwner = pOwner;
  return DoModal();
}

BOOL CItemDlg::UpdateData(BOOL bSaveAndValidate) { return DoDataExchange(bSaveAndValidate); }

BOOL CItemDlg::OnInitDialog() {
  Fields().SetText(IDC_ITEM_NAME, m_strName);
  Fields().SetText(IDC_ITEM_VALUE, m_strValue);
  return TRUE;
}

// The base accepts everything, so OK always ends with IDOK.
BOOL CItemDlg::DoDataExchange(BOOL) { return TRUE; }

BOOL CItemDlg::OnOK() {
  if (!UpdateData(TRUE)) return FALSE;
  EndDialog(IDOK);
  return TRUE;
}

void CItemDlg::OnCancel() { EndDialog(IDCANCEL); }

BOOL CItemDlg::FailField(int id, const std::string& text, const std::string& caption) {
  // Parent is null when no window is bound.
  Context().Ui().ShowMessage(Fields().GetControls(), text, caption, IProfileUi::Icon::Error);
  Fields().Focus(id);
  return FALSE;
}

BOOL CItemDlg::ReadField(int id, std::string& text, const std::string& caption) {
  if (Fields().GetText(id, text)) return TRUE;
  // Only a code page 932 failure lands here; the caller's text is unchanged then.
  return FailField(id, plat::LoadString(IDS_BAD_CHARACTERS), caption);
}
