// The window of the [Generic] page (1048).
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "profiles/page_generic_config.h"
#include "profiles/settings_page_window.h"
#include "resources/resource_ids.h"

namespace {
wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }
}  // namespace

void CPageGenericConfigWindow::BuildControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* threads = new wxStaticBoxSizer(wxVERTICAL, parent, W("同時転送数"));
  wxWindow* tbox = threads->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(tbox, wxID_ANY, W("サーバー数(&T) :")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(new wxTextCtrl(tbox, IDC_GENERAL_THREADS, wxEmptyString, wxDefaultPosition, wxSize(80, -1), 0,
                          wxTextValidator(wxFILTER_DIGITS)),
           0, wxALIGN_CENTER_VERTICAL);
  threads->Add(row, 0, wxALL, 4);
  threads->Add(new wxStaticText(tbox, wxID_ANY,
                                W("ファイルの転送を同時に行う数を指定します。\nこの数を大きくすると、"
                                  "ネットワーク負荷がかかる場合があります。")),
               0, wxALL, 4);
  top->Add(threads, 0, wxEXPAND | wxALL, 6);

  auto* errors = new wxStaticBoxSizer(wxVERTICAL, parent, W("エラー発生時の対応"));
  wxWindow* ebox = errors->GetStaticBox();
  errors->Add(new wxCheckBox(ebox, IDC_GENERAL_STOP_ON_ERROR, W("エラー発生時に処理を中止(&E)")), 0, wxALL, 4);
  errors->Add(new wxStaticText(ebox, wxID_ANY,
                               W("ファイルの転送が失敗した場合に、転送を中止するかどうかを指定します。")),
              0, wxALL, 4);
  top->Add(errors, 0, wxEXPAND | wxALL, 6);

  // The automatic-exit group is kept but never shown.
  (new wxCheckBox(parent, IDC_AUTO_EXIT, W("転送終了時にアプリケーションを終了(&E)")))->Hide();

  parent->SetSizer(top);
}
