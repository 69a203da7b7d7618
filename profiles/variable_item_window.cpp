// The variable's dialog 1020.
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/cp932.h"
#include "platform/gui/dialog_font.h"
#include "platform/dialog_texts.h"
#include "profiles/dialog_support.h"
#include "profiles/item_dlg_window.h"
#include "profiles/variable_item.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kIconEntry = 5;  // icon resource 1009
// Every text comes from the IDD_VARIABLE_ITEM group; DialogText falls back to the shared group and
// then to an empty string, so a missing entry gives a blank label rather than a failure.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_VARIABLE_ITEM, control)); }
}  // namespace

CVariableItemWindow::CVariableItemWindow(CVariableItem& item) : CItemDlgWindow(item) {}

std::string CVariableItemWindow::GetCaption() const {
  // The UTF-8 caption is converted to code page 932; when that conversion fails, value_or turns it
  // into an empty caption.
  return plat::cp932::FromUtf8(plat::DialogText(IDD_VARIABLE_ITEM, IDT_CAPTION)).value_or(std::string());
}

void CVariableItemWindow::CreateFields(wxDialog* dlg, wxSizer* body) {
  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  // MakeDialogIcon may return null; the name row is then laid out without an icon and without its
  // 10-pixel gap.
  if (wxStaticBitmap* icon = MakeDialogIcon(dlg, kIconEntry)) nameRow->Add(icon, 0, wxRIGHT, 10);
  nameRow->Add(new wxStaticText(dlg, wxID_ANY, Text(IDT_NAME_LABEL)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  nameRow->Add(new wxTextCtrl(dlg, IDC_ITEM_NAME, wxEmptyString, wxDefaultPosition, wxSize(260, -1)), 1,
               wxALIGN_CENTER_VERTICAL);
  body->Add(nameRow, 0, wxEXPAND | wxBOTTOM, 8);

  auto* box = new wxStaticBoxSizer(wxVERTICAL, dlg, Text(IDT_VARIABLE_GROUP));
  // Controls inside the group are parented to the static box window itself, as wxStaticBoxSizer
  // expects of its children, not to the dialog.
  wxWindow* boxWindow = box->GetStaticBox();
  for (int key : {IDT_NOTE, IDT_CAUTION}) {
    auto* note = new wxStaticText(boxWindow, wxID_ANY, Text(key));
    // Wrapping at 430 pixels keeps the long multi-line note and caution texts from widening the
    // dialog.
    plat::gui::WrapText(note, 430);
    box->Add(note, 0, wxALL, 4);
  }
  auto* exprRow = new wxBoxSizer(wxHORIZONTAL);
  exprRow->Add(new wxStaticText(boxWindow, wxID_ANY, Text(IDT_VALUE_LABEL)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  exprRow->Add(new wxTextCtrl(boxWindow, IDC_ITEM_VALUE, wxEmptyString, wxDefaultPosition, wxSize(360, -1)), 1, wxEXPAND);
  box->Add(exprRow, 0, wxEXPAND | wxALL, 4);
  body->Add(box, 0, wxEXPAND | wxBOTTOM, 8);

  auto* hintBox = new wxStaticBoxSizer(wxVERTICAL, dlg, Text(IDT_HINT_GROUP));
  hintBox->Add(new wxStaticText(hintBox->GetStaticBox(), wxID_ANY, Text(IDT_HINT)), 0, wxALL, 4);
  body->Add(hintBox, 0, wxEXPAND);
}
