#pragma once
// The window halves of the profile entries: a wxDialog built for an entry each time it is run,
// its controls bound to the entry's fields, its buttons driving the entry's OK and Cancel, ended
// by the result the entry records.
#include <string>

#include "profiles/dialog_model_window.h"
#include "profiles/item_dlg.h"

class wxDialog;
class wxSizer;
class wxWindow;
class CCommonDirItem;
class CTransferFileItem;
class CVariableItem;

// An entry's dialog: its fields over OK and Cancel, which drive the entry's; shown over the owner
// page when the entry names no parent.
class CItemDlgWindow : public CDialogModelWindow {
 public:
  explicit CItemDlgWindow(CItemDlg& item) : CDialogModelWindow(item), m_item(item) {}

 protected:
  wxWindow* GetFallbackParent() const override;
  void CreateControls(wxDialog& dlg) override;
  // The entry's fields; the base shows a name field 1063 and a value field 1064.
  virtual void CreateFields(wxDialog* pDialog, wxSizer* pBody);

 private:
  CItemDlg& m_item;
};

class CCommonDirItemWindow : public CItemDlgWindow {
 public:
  explicit CCommonDirItemWindow(CCommonDirItem& item);

 protected:
  std::string GetCaption() const override;
  void CreateFields(wxDialog* pDialog, wxSizer* pBody) override;
};

class CVariableItemWindow : public CItemDlgWindow {
 public:
  explicit CVariableItemWindow(CVariableItem& item);

 protected:
  std::string GetCaption() const override;
  void CreateFields(wxDialog* pDialog, wxSizer* pBody) override;
};

// Dialog 1046, whose look depends on the profile's direction.
class CTransferFileItemWindow : public CItemDlgWindow {
 public:
  explicit CTransferFileItemWindow(CTransferFileItem& item);

  // Shows or hides the details part as the entry has it.
  void StateChanged() override;

 protected:
  void CreateFields(wxDialog* pDialog, wxSizer* pBody) override;
  // Offers the entry's folders in the two combos; checks the hidden radio when no condition is chosen.
  void OnInitDone(wxDialog& dlg) override;

 private:
  CTransferFileItem& m_entry;
  wxSizer* m_pDetails = nullptr;      // the part that the details check box shows
  wxWindow* m_pNoCondition = nullptr;  // hidden radio checked when no condition is chosen
};

// ShownDialogOf and SetParentWindow of an entry: dialog_model_window.h.
// The window implementation of the profile questions.
IProfileUi& WindowProfileUi();
