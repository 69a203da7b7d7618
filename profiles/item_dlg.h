#pragma once
// Base of every profile entry: its data (name, value), its dialog's data exchange, checks and
// result, without a window. The dialog's window is a class of the window layer, which the
// context's IDialogModelWindows builds when the entry is run modally.
#include <memory>
#include <string>

#include "platform/win_types.h"
#include "profiles/dialog_controls.h"
#include "profiles/dialog_model.h"
#include "profiles/profile_ui.h"
#include "resources/resource_ids.h"

class CConfig;

class CItemDlg : public CDialogModel {
 public:
  explicit CItemDlg(UINT nTemplateId);
  ~CItemDlg() override;

  virtual void SetValue(const std::string& value);
  virtual std::string GetValue() const;
  // Runs the dialog modally with the page that is asked for duplicate names; IDCANCEL means
  // the entry is unchanged.
  virtual int EditModal(CConfig* pOwner);
  virtual std::string GetName() const;
  virtual void SetName(const std::string& name);
  // The dialog's title, also the caption of the entry's messages where they have no other.
  virtual std::string GetDialogCaption() const;
  std::string GetCaption() const override { return GetDialogCaption(); }
  // Exchanges the members with the controls (TRUE: read back and validate).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // What OK does: reads the data back and ends with IDOK unless a check failed (FALSE then).
  virtual BOOL OnOK();
  virtual void OnCancel();

  // The owner page's context; an entry without an owner page has its own (SetContext).
  const CProfileContext& Context() const override;
  CConfig* GetOwnerPage() const { return m_pOwner; }
  void SetOwnerPage(CConfig* pOwner) { m_pOwner = pOwner; }
  UINT GetTemplateId() const { return m_nTemplateId; }
  // A run of the dialog is driven by its window half (BeginDialog, FinishDialog); the parent
  // controls null stand for the owner page's, else the top window. The view also hears of changes.

 protected:
  // Writes the name into 1063 and the value into 1064.
  BOOL OnInitDialog() override;
  // The base exchanges nothing; subclasses read 1063 and 1064 back and validate them.
  virtual BOOL DoDataExchange(BOOL bSaveAndValidate);
  // A failed check: shows the text with the error icon under the caption, puts the focus on the
  // control and returns FALSE.
  BOOL FailField(int id, const std::string& text, const std::string& caption);
  // Reads a control's text; a text that code page 932 cannot hold fails the exchange.
  BOOL ReadField(int id, std::string& text, const std::string& caption);

  std::string m_strValue;
  std::string m_strName;
  CConfig* m_pOwner = nullptr;

 private:
  UINT m_nTemplateId;
};
