/*
 * Edits one advanced-settings variable in its dialog, using the owner dialog's context and parent
 * controls when an owner is given. Reading back passes ReadNameAndValue a check for a name another
 * variable already uses.
 */
#include "profiles/variable_item.h"

#include "profiles/advanced_dlg.h"

CVariableItem::CVariableItem() : CProfileKeyItem(IDD) {}

CVariableItem::~CVariableItem() = default;

const CProfileContext& CVariableItem::Context() const {
  return m_pOwnerDlg ? m_pOwnerDlg->Context() : CProfileKeyItem::Context();
}

int CVariableItem::EditModal(CAdvancedDlg* pOwner) {
  m_pOwnerDlg = pOwner;
  if (pOwner && pOwner->Fields().GetControls()) SetParentControls(pOwner->Fields().GetControls());
  return DoModal();
}

BOOL CVariableItem::DoDataExchange(BOOL bSaveAndValidate) {
  if (!bSaveAndValidate) return TRUE;
  return ReadNameAndValue([this](const std::string& name) { return m_pOwnerDlg && m_pOwnerDlg->VariableExists(name, this); });
}
