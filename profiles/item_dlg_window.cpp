// The windows of the entry dialogs and the window implementation of IProfileUi.
#include "profiles/item_dlg_window.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/delete_items_dlg.h"
#include "platform/dialog_texts.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "profiles/config.h"
#include "profiles/dialog_controls_window.h"

using plat::gui::ToWx;

namespace {
// Any icon not listed maps to the information style.
long IconStyle(IProfileUi::Icon icon) {
  switch (icon) {
    case IProfileUi::Icon::Error:
      return MB_ICONERROR;
    case IProfileUi::Icon::Warning:
      return MB_ICONWARNING;
    case IProfileUi::Icon::Question:
      return MB_ICONQUESTION;
    default:
      return MB_ICONINFORMATION;
  }
}

// Each question's parent controls become a wx window through WindowOf; null or non-window controls
// give a box without a parent.
class CWxProfileUi : public IProfileUi {
 public:
  void ShowMessage(IDialogControls* parent, const std::string& text, const std::string& caption, Icon icon) override {
    plat::gui::MessageBox(WindowOf(parent), text, caption, MB_OK | IconStyle(icon));
  }

  bool AskYesNo(IDialogControls* parent, const std::string& text, const std::string& caption, Icon icon,
                bool defaultNo) override {
    // defaultNo makes the second button, No, the default; true only for a Yes answer.
    return plat::gui::MessageBox(WindowOf(parent), text, caption,
                                 MB_YESNO | IconStyle(icon) | (defaultNo ? MB_DEFBUTTON2 : MB_DEFBUTTON1)) == IDYES;
  }

  bool BrowseFile(IDialogControls* parent, const CFileDialogRequest& r, std::string& path) override {
    plat::gui::FileDialog dlg(r.bOpen, r.strDefaultExt, r.strFileName, r.strFilter, WindowOf(parent));
    dlg.SetInitialDir(r.strInitialDir);
    dlg.SetTitle(r.strTitle);
    dlg.SetFileName(r.strFileName);
    // On cancel the caller's path is left unchanged.
    if (dlg.DoModal() != IDOK) return false;
    path = dlg.GetPathName();
    return true;
  }

  bool BrowseFolder(IDialogControls* parent, const std::string& title, std::string& folder) override {
    wxDirDialog chooser(WindowOf(parent), ToWx(title), wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK) return false;
    // A chosen folder that code page 932 cannot hold counts as cancel, and the caller's folder is
    // untouched.
    std::optional<std::string> chosen = plat::gui::FromWx(chooser.GetPath());
    if (!chosen) return false;
    folder = *chosen;
    return true;
  }

  int ConfirmDelete(IDialogControls* parent, const std::vector<std::string>& names) override {
    CDeleteItemsDlg dlg(WindowOf(parent));
    for (const std::string& n : names) dlg.AddName(n);
    // The delete dialog's result is returned as it is.
    return dlg.DoModal();
  }
};
}  // namespace

IProfileUi& WindowProfileUi() {
  // One function-static instance, built on first use and shared by every caller.
  static CWxProfileUi ui;
  return ui;
}

void CItemDlgWindow::CreateFields(wxDialog* pDialog, wxSizer* pBody) {
  // Two columns with 6-pixel gaps; column 1, the text fields, grows with the dialog.
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(pDialog, wxID_ANY, wxString::FromUTF8("名前(&N) :")), 0, wxALIGN_CENTER_VERTICAL);
  // The id is what CDialogFields finds the control by, so OnInitDialog fills this field through
  // IDC_ITEM_NAME.
  grid->Add(new wxTextCtrl(pDialog, IDC_ITEM_NAME, wxEmptyString, wxDefaultPosition, wxSize(240, -1)), 1, wxEXPAND);
  grid->Add(new wxStaticText(pDialog, wxID_ANY, wxString::FromUTF8("値(&V) :")), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(pDialog, IDC_ITEM_VALUE, wxEmptyString, wxDefaultPosition, wxSize(240, -1)), 1, wxEXPAND);
  pBody->Add(grid, 1, wxEXPAND);
}

wxWindow* CItemDlgWindow::GetFallbackParent() const {
  // The owner page's bound window; null while the page is not shown, which leaves Run to take the
  // top window.
  return m_item.GetOwnerPage() ? FieldsWindow(m_item.GetOwnerPage()->Fields()) : nullptr;
}

void CItemDlgWindow::CreateControls(wxDialog& dlg) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* body = new wxBoxSizer(wxVERTICAL);
  CreateFields(&dlg, body);
  top->Add(body, 1, wxEXPAND | wxALL, 10);
  // OK then Cancel at the right, as in every dialog of the console (not the toolkit's order).
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Button labels are looked up by this template id and the button's id.
  const int templateId = static_cast<int>(m_item.GetTemplateId());
  auto* ok = new wxButton(&dlg, wxID_OK, wxString::FromUTF8(plat::DialogText(templateId, IDOK)));
  buttons->AddStretchSpacer();
  buttons->Add(ok);
  buttons->AddSpacer(7);
  buttons->Add(new wxButton(&dlg, wxID_CANCEL, wxString::FromUTF8(plat::DialogText(templateId, IDCANCEL))));
  // Enter presses OK.
  ok->SetDefault();
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  // Sized to fit before BeginDialog fills the fields; Run centres it afterwards.
  dlg.SetSizerAndFit(top);

  // Handled without Skip, so wxDialog's own OK handling does not run; the dialog closes only when
  // the entry's EndDialog calls EndModal, and a failed check leaves it open.
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_item.OnOK(); }, wxID_OK);
  dlg.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_item.OnCancel(); }, wxID_CANCEL);
  // Closing from the title bar counts as Cancel and also ends the dialog through the entry.
  dlg.Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_item.OnCancel(); });
}
