/*
 * Builds the hide/show dialog anew on each DoModal, using the dialog's texts and ids, and reaches
 * it only through m_window while ShowModal runs. The mode is fixed at the start of DoModal from
 * m_bProtected. OnInitDialog puts the members into the controls, and in show mode hides everything
 * but the password entry. On OK, TakeValues reads the controls back and applies CheckEntry; a
 * refusal shows a message and keeps the dialog open. Only in hide mode does an accepted OK write
 * protection, password and the show-when-finished choice back into the members.
 */
#include "console/hide_window_dlg.h"

#include <optional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/dialog_texts.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "profiles/dialog_support.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kIconEntry = 5;  // icon 1009
// Spacing at the dialog's edges and between controls; the grid's rows get half of it, 3 by integer
// division, and its columns all 7.
constexpr int kGap = 7;

wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_HIDE_WINDOW, control)); }
}  // namespace

// A dialog still showing is ended as cancelled; with none showing, Cancel does nothing.
CHideWindowDlg::~CHideWindowDlg() { Cancel(); }

void CHideWindowDlg::SetPassword(const std::string& password) {
  m_strPassword = password;
  // Protection follows the password alone: setting an empty one clears it.
  m_bProtected = password.empty() ? FALSE : TRUE;
}

void CHideWindowDlg::Cancel() {
  // EndModal only ends the modal loop; DoModal then clears m_window and returns IDCANCEL.
  if (m_window) m_window->EndModal(wxID_CANCEL);
}

UINT CHideWindowDlg::CheckEntry(BOOL protect, const std::string& entry, const std::string& confirmation,
                                bool showMode) const {
  // Not protecting accepts any values, even an empty entry.
  if (!protect) return 0;
  if (entry.empty()) return IDS_NO_PASSWORD;
  // Show mode ignores the confirmation; hide mode needs the two boxes equal. For example, hide
  // mode with "abc" and "abd" gives IDS_PASSWORD_MISMATCH, and an empty entry gives
  // IDS_NO_PASSWORD in either mode.
  const std::string& expected = showMode ? m_strPassword : confirmation;
  return entry == expected ? 0 : IDS_PASSWORD_MISMATCH;  // byte for byte: case and double-byte characters
}

int CHideWindowDlg::DoModal(wxWindow* parent) {
  // A second call while showing makes no second dialog; showMode is read once, so a protection set
  // by this run's OK does not change the mode midway.
  if (m_window) return IDCANCEL;  // already showing
  const bool showMode = m_bProtected != FALSE;
  // The dialog lives on this stack frame; m_window points at it only until ShowModal returns.
  wxDialog dialog(parent, wxID_ANY, Text(IDT_CAPTION));
  plat::gui::ApplyDialogFont(&dialog);
  m_window = &dialog;

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  // Without an icon the message takes the row's full width.
  if (wxStaticBitmap* icon = MakeDialogIcon(&dialog, kIconEntry)) head->Add(icon, 0, wxRIGHT, 2 * kGap);
  // The message is filled in by OnInitDialog, which also refits the dialog.
  head->Add(new wxStaticText(&dialog, IDC_MESSAGE, wxString()), 1, wxEXPAND);
  top->Add(head, 0, wxEXPAND | wxALL, kGap);
  top->Add(new wxCheckBox(&dialog, IDC_SHOW_WHEN_FINISHED, Text(IDC_SHOW_WHEN_FINISHED)), 0,
           wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  auto* protect = new wxCheckBox(&dialog, IDC_PROTECT, Text(IDC_PROTECT));
  top->Add(protect, 0, wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  // Two columns, labels and edits; column 1 grows so the edits take the spare width.
  auto* grid = new wxFlexGridSizer(2, kGap / 2, kGap);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(&dialog, wxID_ANY, Text(IDT_PASSWORD_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(&dialog, IDC_HIDE_PASSWORD, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD), 1,
            wxEXPAND);
  // Each label is made just before its edit, which EnablePasswordEdits relies on to find it as the
  // previous sibling.
  grid->Add(new wxStaticText(&dialog, IDC_CONFIRM_LABEL, Text(IDC_CONFIRM_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(&dialog, IDC_CONFIRM, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD), 1,
            wxEXPAND);
  top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(&dialog, wxID_OK, Text(IDOK));
  ok->SetDefault();
  buttons->Add(ok, 0, wxRIGHT, kGap);
  buttons->Add(new wxButton(&dialog, wxID_CANCEL, Text(IDCANCEL)), 0);
  top->Add(buttons, 0, wxEXPAND | wxALL, kGap);
  // At least 200 dialog units wide, height left to the sizer.
  top->SetMinSize(dialog.ConvertDialogToPixels(wxSize(200, 0)).x, -1);
  dialog.SetSizerAndFit(top);

  protect->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { EnablePasswordEdits(e.IsChecked()); });
  // The event is not skipped, so the dialog closes only when TakeValues accepts the values.
  ok->Bind(wxEVT_BUTTON, [this, showMode](wxCommandEvent&) {
    if (TakeValues(showMode)) m_window->EndModal(wxID_OK);
  });

  // Runs after the controls and sizer exist, since it looks controls up by id and refits the
  // sizer.
  OnInitDialog(showMode);
  dialog.CentreOnParent();
  const int result = dialog.ShowModal();
  m_window = nullptr;
  // Every other end (Cancel, Escape, the close box) counts as IDCANCEL.
  return result == wxID_OK ? IDOK : IDCANCEL;
}

void CHideWindowDlg::EnablePasswordEdits(bool enable) {
  // A box that takes no typing looks it: in the dialog's colour, its label greyed with it (the
  // toolkit's own look of a disabled box is hardly told from an enabled one).
  for (int id : {IDC_HIDE_PASSWORD, IDC_CONFIRM}) {
    wxWindow* edit = m_window->FindWindow(id);
    edit->Enable(enable);
    edit->SetBackgroundColour(enable ? wxNullColour : m_window->GetBackgroundColour());
    // The label made just before the edit is greyed together with it.
    if (wxWindow* label = edit->GetPrevSibling()) label->Enable(enable);
    edit->Refresh();
  }
}

void CHideWindowDlg::OnInitDialog(bool showMode) {
  wxDialog& dialog = *m_window;
  // The edits start enabled only when protected; unprotected hide mode enables them when the box
  // is ticked.
  EnablePasswordEdits(m_bProtected != FALSE);
  wxWindow* confirm = dialog.FindWindow(IDC_CONFIRM);
  if (m_cyConfirm == 0) m_cyConfirm = confirm->GetSize().GetHeight();
  if (showMode) {
    dialog.SetTitle(plat::gui::ToWx(plat::LoadString(IDS_SHOW_TITLE)));
    m_strMessage = plat::LoadString(IDS_PROTECTED);
    dialog.FindWindow(IDC_CONFIRM_LABEL)->Hide();
    confirm->Hide();
    dialog.FindWindow(IDC_PROTECT)->Hide();
    dialog.FindWindow(IDC_SHOW_WHEN_FINISHED)->Hide();
    // Shorter by the confirmation row, the top left corner kept.
    dialog.SetMinSize(wxDefaultSize);
    dialog.GetSizer()->SetSizeHints(&dialog);
  } else {
    m_strMessage = plat::LoadString(IDS_HIDE_MESSAGE);
  }
  // The members into the controls. The stored password never goes into a control: the show mode
  // compares with the one held here.
  m_strEntry.clear();
  // In show mode this box is hidden but still set.
  static_cast<wxCheckBox*>(dialog.FindWindow(IDC_PROTECT))->SetValue(m_bProtected != FALSE);
  static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_HIDE_PASSWORD))->ChangeValue(wxString());
  static_cast<wxTextCtrl*>(confirm)->ChangeValue(wxString());
  static_cast<wxCheckBox*>(dialog.FindWindow(IDC_SHOW_WHEN_FINISHED))->SetValue(m_bShowWhenFinished != FALSE);
  dialog.FindWindow(IDC_MESSAGE)->SetLabel(plat::gui::ToWx(m_strMessage));
  // Refit after the message is set, since its length changes the size needed.
  dialog.GetSizer()->SetSizeHints(&dialog);
  // Only show mode moves the focus to the password box.
  if (showMode) dialog.FindWindow(IDC_HIDE_PASSWORD)->SetFocus();
}

bool CHideWindowDlg::TakeValues(bool showMode) {
  wxDialog& dialog = *m_window;
  auto* entryEdit = static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_HIDE_PASSWORD));
  // In show mode the protect box is hidden, so the member decides.
  const BOOL protect = showMode ? m_bProtected
                                : (static_cast<wxCheckBox*>(dialog.FindWindow(IDC_PROTECT))->GetValue() ? TRUE : FALSE);
  const std::optional<std::string> entry = plat::gui::FromWx(entryEdit->GetValue());
  const std::optional<std::string> confirmation =
      plat::gui::FromWx(static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_CONFIRM))->GetValue());
  UINT refusal = 0;
  // A value that FromWx could not give is refused: as a mismatch in show mode, as
  // IDS_BAD_CHARACTERS in hide mode. A missing confirmation matters only in hide mode.
  if (protect && (!entry || (!showMode && !confirmation))) {
    refusal = showMode ? IDS_PASSWORD_MISMATCH : IDS_BAD_CHARACTERS;
  } else {
    refusal = CheckEntry(protect, entry.value_or(std::string()), confirmation.value_or(std::string()), showMode);
  }
  if (refusal != 0) {
    plat::gui::MessageBox(&dialog, plat::LoadString(refusal), plat::gui::FromWx(dialog.GetTitle()).value_or(""),
                          MB_OK | MB_ICONERROR);
    // The entry is focused and selected so it can be typed again at once.
    entryEdit->SetFocus();
    entryEdit->SelectAll();
    return false;
  }
  if (!showMode) {
    m_bProtected = protect;
    // The confirmation equals the entry here, since CheckEntry accepted them.
    m_strPassword = protect ? confirmation.value_or(std::string()) : std::string();
    m_bShowWhenFinished =
        static_cast<wxCheckBox*>(dialog.FindWindow(IDC_SHOW_WHEN_FINISHED))->GetValue() ? TRUE : FALSE;
  }
  m_strEntry.clear();
  return true;
}
