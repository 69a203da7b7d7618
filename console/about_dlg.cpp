/*
 * Builds the whole About box in the constructor. The left column holds the program's icon, shown
 * only when entry 0 of the shared icon table holds a usable icon. Next to it are a title line with
 * the version and a line with the wx library version. The OK button sits at the top right. The
 * sizers then fit the dialog to its contents and centre it on the parent.
 */
#include "console/about_dlg.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/version.h>

#include "console/console_app.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("バージョン情報"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
  SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "IPAPGothic"));

  auto* text = new wxBoxSizer(wxVERTICAL);
  // Before start-up has set g_strAppTitle, the title comes straight from the string resource, so
  // the box works either way.
  const std::string title = g_strAppTitle.empty() ? plat::LoadString(IDS_APP_NAME) : g_strAppTitle;
  auto* titleLine = new wxStaticText(this, wxID_ANY, plat::gui::ToWx(title) + " Version 1.0");
  titleLine->SetName("title");
  auto* secondLine = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("Linux 版 (wxWidgets " wxVERSION_NUM_DOT_STRING ")"));
  secondLine->SetName("version");
  text->Add(titleLine, 0, wxBOTTOM, 6);
  text->Add(secondLine);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Entry 0 is the IDI_SERVER icon; the table entries are default icons until InitInstance fills
  // them.
  const wxIcon& icon = theApp.m_aIcons[0].hIcon;
  if (icon.IsOk()) row->Add(new wxStaticBitmap(this, wxID_ANY, icon), 0, wxRIGHT, 12);
  row->Add(text, 1, wxALIGN_CENTER_VERTICAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  row->Add(ok, 0, wxLEFT | wxALIGN_TOP, 12);

  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(row, 1, wxEXPAND | wxALL, 12);
  SetSizerAndFit(outer);
  CentreOnParent();
}
