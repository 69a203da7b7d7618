// The variable's dialog 1020.
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/cp932.h"
#include "profiles/dialog_support.h"
#include "profiles/item_dlg_window.h"
#include "profiles/variable_item.h"

namespace {
constexpr int kIconEntry = 5;  // icon resource 1009
wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }
}  // namespace

CVariableItemWindow::CVariableItemWindow(CVariableItem& item) : CItemDlgWindow(item) {}

std::string CVariableItemWindow::GetCaption() const {
  return plat::cp932::FromUtf8("変数(Variables)定義").value_or(std::string());
}

void CVariableItemWindow::CreateControls(wxDialog* dlg, wxSizer* body) {
  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  if (wxStaticBitmap* icon = MakeDialogIcon(dlg, kIconEntry)) nameRow->Add(icon, 0, wxRIGHT, 10);
  nameRow->Add(new wxStaticText(dlg, wxID_ANY, W("名前(&N) :")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  nameRow->Add(new wxTextCtrl(dlg, IDC_ITEM_NAME, wxEmptyString, wxDefaultPosition, wxSize(260, -1)), 1,
               wxALIGN_CENTER_VERTICAL);
  body->Add(nameRow, 0, wxEXPAND | wxBOTTOM, 8);

  auto* box = new wxStaticBoxSizer(wxVERTICAL, dlg, W("変数(Variables)定義"));
  wxWindow* boxWindow = box->GetStaticBox();
  for (const char* text : {"Varnel Controlの式を記述します。\n式にはVarnel Control関数を含めることもできます。",
                           "式を記述した場合には、その式が正しいかどうかを確認する必要があります。\n"
                           "式が間違っている場合には、予想できない結果が生じます。"}) {
    auto* note = new wxStaticText(boxWindow, wxID_ANY, W(text));
    note->Wrap(430);
    box->Add(note, 0, wxALL, 4);
  }
  auto* exprRow = new wxBoxSizer(wxHORIZONTAL);
  exprRow->Add(new wxStaticText(boxWindow, wxID_ANY, W("式(&V) :")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  exprRow->Add(new wxTextCtrl(boxWindow, IDC_ITEM_VALUE, wxEmptyString, wxDefaultPosition, wxSize(360, -1)), 1, wxEXPAND);
  box->Add(exprRow, 0, wxEXPAND | wxALL, 4);
  body->Add(box, 0, wxEXPAND | wxBOTTOM, 8);

  auto* hintBox = new wxStaticBoxSizer(wxVERTICAL, dlg, W("ﾋﾝﾄ"));
  hintBox->Add(new wxStaticText(hintBox->GetStaticBox(), wxID_ANY,
                                W("式が正しいかどうかは、VRNﾌｧｲﾙｴﾃﾞｨﾀを使用して確認することができます。")),
               0, wxALL, 4);
  body->Add(hintBox, 0, wxEXPAND);
}
