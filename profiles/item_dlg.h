#pragma once
// Base of every profile entry: an entry is at the same time the dialog that edits it.
// The entry's data (name, value) and its data exchange live here without a window; the dialog
// is built on demand when it is run modally.
#include <map>
#include <string>
#include <vector>

#include "platform/gui/message_box.h"  // IDOK, IDCANCEL
#include "platform/win_types.h"
#include "resources/resource_ids.h"

class wxWindow;
class wxDialog;
class wxSizer;
class CConfig;


// What a file dialog of a profile page is asked to show.
struct CFileDialogRequest {
  bool bOpen = true;             // open dialog, else save dialog
  std::string strFilter;         // "text|pattern|...||"
  std::string strDefaultExt;     // added to a typed name without extension
  std::string strInitialDir;
  std::string strTitle;          // "" for the system's default title
  std::string strFileName;       // the name the dialog starts with
};

// How profile pages and entry dialogs talk to the user: message boxes, file dialogs and the
// delete confirmation. The window implementation is the default; tests install their own with
// CProfileUiScope.
class IProfileUi {
 public:
  enum class Icon { Error, Warning, Information, Question };
  virtual ~IProfileUi() = default;
  virtual void ShowMessage(wxWindow* parent, const std::string& text, const std::string& caption, Icon icon) = 0;
  // Yes/No question; true for Yes.
  virtual bool AskYesNo(wxWindow* parent, const std::string& text, const std::string& caption, Icon icon,
                        bool defaultNo = false) = 0;
  // Full path of the chosen file; false when cancelled. The save dialog asks before overwriting.
  virtual bool BrowseFile(wxWindow* parent, const CFileDialogRequest& request, std::string& path) = 0;
  // Confirmation before the named items are deleted: IDOK to delete, IDCANCEL to keep them.
  virtual int ConfirmDelete(wxWindow* parent, const std::vector<std::string>& names) = 0;
};

// The interface in use (the window implementation unless a scope replaced it).
IProfileUi& ProfileUi();
// Replaces the interface while it lives.
class CProfileUiScope {
 public:
  explicit CProfileUiScope(IProfileUi* ui);
  ~CProfileUiScope();
  CProfileUiScope(const CProfileUiScope&) = delete;
  CProfileUiScope& operator=(const CProfileUiScope&) = delete;

 private:
  IProfileUi* m_pPrevious;
};

// The texts and check states of a dialog's controls by id. While the window exists they are its
// controls; without a window they are kept here, so data exchange also runs without a display.
class CDialogFields {
 public:
  void Attach(wxWindow* window);  // stores the held values into the window's controls
  void Detach();                  // keeps the controls' last values
  wxWindow* GetWindow() const { return m_pWindow; }

  // False when the control's text cannot be held in code page 932.
  bool GetText(int id, std::string& text) const;
  std::string GetText(int id) const;
  void SetText(int id, const std::string& text);
  int GetCheck(int id) const;
  void SetCheck(int id, int checked);
  void Enable(int id, bool enable);
  bool IsEnabled(int id) const;
  void Show(int id, bool show);
  void Focus(int id);
  // The last control given the focus through Focus (0 when none).
  int GetFocusId() const { return m_nFocus; }

 private:
  wxWindow* m_pWindow = nullptr;
  std::map<int, std::string> m_texts;
  std::map<int, int> m_checks;
  std::map<int, bool> m_enabled;
  int m_nFocus = 0;
};

class CItemDlg {
 public:

  explicit CItemDlg(UINT nTemplateId, wxWindow* pParent = nullptr);
  virtual ~CItemDlg();
  CItemDlg(const CItemDlg&) = delete;
  CItemDlg& operator=(const CItemDlg&) = delete;

  virtual void SetValue(const std::string& value);
  virtual std::string GetValue() const;
  // Runs the dialog modally with the page that is asked for duplicate names; IDCANCEL means
  // the entry is unchanged.
  virtual int EditModal(CConfig* pOwner);
  virtual std::string GetName() const;
  virtual void SetName(const std::string& name);

  // Builds the dialog, runs it modally and returns its result.
  virtual int DoModal();
  // Exchanges the members with the controls (TRUE: read back and validate).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // What OK does: reads the data back and ends with IDOK unless a check failed (FALSE then).
  virtual BOOL OnOK();
  virtual void OnCancel();

  CConfig* GetOwnerPage() const { return m_pOwner; }
  void SetOwnerPage(CConfig* pOwner) { m_pOwner = pOwner; }
  UINT GetTemplateId() const { return m_nTemplateId; }
  wxWindow* GetParentWindow() const { return m_pParent; }
  void SetParentWindow(wxWindow* pParent) { m_pParent = pParent; }
  CDialogFields& Fields() { return m_fields; }
  wxDialog* GetDialogWindow() const { return m_pDialog; }

 protected:
  // Writes the name into 1063 and the value into 1064.
  virtual BOOL OnInitDialog();
  // The base exchanges nothing; subclasses read 1063 and 1064 back and validate them.
  virtual BOOL DoDataExchange(BOOL bSaveAndValidate);
  // The dialog's title and controls; the base shows a name field 1063 and a value field 1064.
  virtual std::string GetDialogCaption() const;
  virtual void CreateControls(wxDialog* pDialog, wxSizer* pBody);
  // Ends a running dialog with the result.
  void EndDialog(int nResult);
  // A failed check: shows the text with the error icon under the caption, puts the focus on the
  // control and returns FALSE.
  BOOL FailField(int id, const std::string& text, const std::string& caption);
  // Reads a control's text; a text that code page 932 cannot hold fails the exchange.
  BOOL ReadField(int id, std::string& text, const std::string& caption);

  std::string m_strValue;
  std::string m_strName;
  CConfig* m_pOwner = nullptr;

 private:
  friend class CItemDlgWindow;
  UINT m_nTemplateId;
  wxWindow* m_pParent;
  CDialogFields m_fields;
  wxDialog* m_pDialog = nullptr;
  int m_nModalResult = IDCANCEL;
};
