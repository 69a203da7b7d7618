#include "profiles/variable_item.h"

#include "profiles/advanced_dlg.h"

CVariableItem::CVariableItem(wxWindow* pParent) : CProfileKeyItem(IDD, pParent) {}

CVariableItem::~CVariableItem() = default;

int CVariableItem::EditModal(CAdvancedDlg* pOwner) {
  m_pOwnerDlg = pOwner;
  if (pOwner && pOwner->GetWindow()) SetParentWindow(pOwner->GetWindow());
  return DoModal();
}

BOOL CVariableItem::DoDataExchange(BOOL bSaveAndValidate) {
  if (!bSaveAndValidate) return TRUE;
  return ReadNameAndValue([this](const std::string& name) { return m_pOwnerDlg && m_pOwnerDlg->VariableExists(name, this); });
}
