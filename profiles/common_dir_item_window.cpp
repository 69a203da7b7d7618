// The directory entry's dialog 1017.
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/cp932.h"
#include "platform/gui/dialog_font.h"
#include "platform/dialog_texts.h"
#include "profiles/common_dir_item.h"
#include "profiles/dialog_support.h"
#include "profiles/item_dlg_window.h"
#include "resources/resource_ids.h"

namespace {
// Icon index passed to MakeDialogIcon; when it yields no bitmap, the name row simply starts with
// its label.
constexpr int kIconEntry = 4;  // icon resource 1006
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_COMMON_DIR_ITEM, control)); }
}  // namespace

CCommonDirItemWindow::CCommonDirItemWindow(CCommonDirItem& item) : CItemDlgWindow(item) {}

std::string CCommonDirItemWindow::GetCaption() const {
  // The caption is converted from UTF-8 to CP932; a text that cannot be converted gives an empty
  // caption rather than a failure.
  return plat::cp932::FromUtf8(plat::DialogText(IDD_COMMON_DIR_ITEM, IDT_CAPTION)).value_or(std::string());
}

void CCommonDirItemWindow::CreateFields(wxDialog* dlg, wxSizer* body) {
  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  if (wxStaticBitmap* icon = MakeDialogIcon(dlg, kIconEntry)) nameRow->Add(icon, 0, wxRIGHT, 10);
  nameRow->Add(new wxStaticText(dlg, wxID_ANY, Text(IDT_NAME_LABEL)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  wxArrayString ids;
  // The combo offers the eleven ids in kDirectoryIds order; since wxCB_DROPDOWN leaves it
  // editable, any other id can also be typed, and DoDataExchange judges it on reading back.
  for (const char* id : CCommonDirItem::kDirectoryIds) ids.Add(id);
  nameRow->Add(new wxComboBox(dlg, IDC_ITEM_NAME, wxEmptyString, wxDefaultPosition, wxSize(260, -1), ids, wxCB_DROPDOWN), 1,
               wxALIGN_CENTER_VERTICAL);
  body->Add(nameRow, 0, wxEXPAND | wxBOTTOM, 8);

  auto* dirBox = new wxStaticBoxSizer(wxVERTICAL, dlg, Text(IDT_DIRECTORY_GROUP));
  dirBox->Add(new wxStaticText(dirBox->GetStaticBox(), wxID_ANY, Text(IDT_NOTE)), 0, wxALL, 4);
  dirBox->Add(new wxStaticText(dirBox->GetStaticBox(), wxID_ANY, Text(IDT_PATH_RULE)), 0, wxALL, 4);
  auto* dirRow = new wxBoxSizer(wxHORIZONTAL);
  dirRow->Add(new wxStaticText(dirBox->GetStaticBox(), wxID_ANY, Text(IDT_VALUE_LABEL)), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // The value field is a child of the static box, like the note and rule texts above it, so the
  // box frames all of them.
  dirRow->Add(new wxTextCtrl(dirBox->GetStaticBox(), IDC_ITEM_VALUE, wxEmptyString, wxDefaultPosition, wxSize(280, -1)), 1,
              wxEXPAND);
  dirBox->Add(dirRow, 0, wxEXPAND | wxALL, 4);
  body->Add(dirBox, 0, wxEXPAND | wxBOTTOM, 8);

  auto* hintBox = new wxStaticBoxSizer(wxVERTICAL, dlg, Text(IDT_HINT_GROUP));
  auto* hint = new wxStaticText(hintBox->GetStaticBox(), wxID_ANY, Text(IDT_HINT));
  // The hint is wrapped at 560 pixels, so a long hint grows the dialog downward instead of
  // widening it.
  plat::gui::WrapText(hint, 560);
  hintBox->Add(hint, 0, wxALL, 4);
  body->Add(hintBox, 0, wxEXPAND);
}
