#include "profiles/dialog_support.h"

#include <wx/statbmp.h>

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/gui/wx_text.h"

wxStaticBitmap* MakeDialogIcon(wxWindow* parent, int iconEntry) {
  if (iconEntry < 0 || iconEntry >= kAppIconCount || !theApp.m_aIcons[iconEntry].hIcon.IsOk()) return nullptr;
  return new wxStaticBitmap(parent, wxID_ANY, theApp.m_aIcons[iconEntry].hIcon);
}

std::vector<std::string> Cp932Texts(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* text : utf8) out.push_back(plat::cp932::FromUtf8(text).value_or(std::string()));
  return out;
}

wxArrayString ComboChoices(const std::vector<std::string>& cp932) {
  wxArrayString out;
  for (const std::string& s : cp932) out.Add(plat::gui::ToWx(s));
  return out;
}
