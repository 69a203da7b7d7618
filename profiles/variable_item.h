#pragma once
// One variable of the advanced settings: its name and its expression (the value). It is also its
// edited in dialog 1020. The advanced settings dialog owns it and marks it new (added since the
// list was last committed) or deleted (removed by the user but still held).
#include <string>

#include "profiles/profile_key_item.h"
#include "resources/resource_ids.h"

class CAdvancedDlg;

class CVariableItem : public CProfileKeyItem {
 public:
  enum : UINT { IDD = IDD_VARIABLE_ITEM };

  CVariableItem();
  ~CVariableItem() override;

  // Runs the dialog with the advanced settings as the owner asked for duplicate names.
  virtual int EditModal(CAdvancedDlg* pOwner);
  virtual BOOL IsNew() const { return m_bNew; }
  virtual void SetNew(BOOL bNew) { m_bNew = bNew; }
  virtual BOOL IsDeleted() const { return m_bDeleted; }
  virtual void SetDeleted(BOOL bDeleted) { m_bDeleted = bDeleted; }

  // Reading back refuses an empty name, a name another variable has (ignoring case) and texts
  // the profile file cannot hold; the expression is not tested.
  BOOL DoDataExchange(BOOL bSaveAndValidate) override;

  // The advanced settings' context (the entry's own without them).
  const CProfileContext& Context() const override;
  CAdvancedDlg* GetOwnerDlg() const { return m_pOwnerDlg; }
  void SetOwnerDlg(CAdvancedDlg* pOwner) { m_pOwnerDlg = pOwner; }

 protected:
  using CItemDlg::EditModal;

 private:
  CAdvancedDlg* m_pOwnerDlg = nullptr;
  BOOL m_bNew = FALSE;
  BOOL m_bDeleted = FALSE;
};
