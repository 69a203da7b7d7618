// The directory entry's dialog 1017.
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/cp932.h"
#include "profiles/common_dir_item.h"
#include "profiles/dialog_support.h"
#include "profiles/item_dlg_window.h"

namespace {
constexpr int kIconEntry = 4;  // icon resource 1006
wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }
}  // namespace

CCommonDirItemWindow::CCommonDirItemWindow(CCommonDirItem& item) : CItemDlgWindow(item) {}

std::string CCommonDirItemWindow::GetCaption() const {
  return plat::cp932::FromUtf8("共通ﾃﾞｨﾚｸﾄﾘ情報").value_or(std::string());
}

void CCommonDirItemWindow::CreateControls(wxDialog* dlg, wxSizer* body) {
  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  if (wxStaticBitmap* icon = MakeDialogIcon(dlg, kIconEntry)) nameRow->Add(icon, 0, wxRIGHT, 10);
  nameRow->Add(new wxStaticText(dlg, wxID_ANY, W("名前(&N) :")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  wxArrayString ids;
  for (const char* id : CCommonDirItem::kDirectoryIds) ids.Add(id);
  nameRow->Add(new wxComboBox(dlg, IDC_ITEM_NAME, wxEmptyString, wxDefaultPosition, wxSize(260, -1), ids, wxCB_DROPDOWN), 1,
               wxALIGN_CENTER_VERTICAL);
  body->Add(nameRow, 0, wxEXPAND | wxBOTTOM, 8);

  auto* dirBox = new wxStaticBoxSizer(wxVERTICAL, dlg, W("ﾃﾞｨﾚｸﾄﾘ情報"));
  dirBox->Add(new wxStaticText(dirBox->GetStaticBox(), wxID_ANY,
                               W("Varnel Controlがｲﾝｽﾄｰﾙされているﾌｧｲﾙｻｰﾊﾞｰ上のﾃﾞｨﾚｸﾄﾘを指定します。")),
              0, wxALL, 4);
  dirBox->Add(new wxStaticText(dirBox->GetStaticBox(), wxID_ANY,
                               W("このﾃﾞｨﾚｸﾄﾘはﾄﾞﾗｲﾌﾞ名を付ける必要はありませんが、絶対ﾊﾟｽを指定する必要があります。\n\n"
                                 "例 :\\Varne\\Bin32")),
              0, wxALL, 4);
  auto* dirRow = new wxBoxSizer(wxHORIZONTAL);
  dirRow->Add(new wxStaticText(dirBox->GetStaticBox(), wxID_ANY, W("ﾃﾞｨﾚｸﾄﾘ名(&S) :")), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  dirRow->Add(new wxTextCtrl(dirBox->GetStaticBox(), IDC_ITEM_VALUE, wxEmptyString, wxDefaultPosition, wxSize(280, -1)), 1,
              wxEXPAND);
  dirBox->Add(dirRow, 0, wxEXPAND | wxALL, 4);
  body->Add(dirBox, 0, wxEXPAND | wxBOTTOM, 8);

  auto* hintBox = new wxStaticBoxSizer(wxVERTICAL, dlg, W("ﾋﾝﾄ"));
  auto* hint = new wxStaticText(hintBox->GetStaticBox(), wxID_ANY,
                                W("Varnel Controlは実行時に、このﾃﾞｨﾚｸﾄﾘにｱｸｾｽ可能かどうかを判断し、ｱｸｾｽ可能であれば、"
                                  "このﾃﾞｨﾚｸﾄﾘを使用します。\nｱｸｾｽができない場合には、ﾛｰｶﾙﾃﾞｨｽｸの環境で動作します。"));
  hint->Wrap(560);
  hintBox->Add(hint, 0, wxALL, 4);
  body->Add(hintBox, 0, wxEXPAND);
}
