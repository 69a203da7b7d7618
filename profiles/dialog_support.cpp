/*
 * Builds small wx pieces from application data: an icon control from the application's icon table,
 * and combo items converted from code page 932.
 */
#include "profiles/dialog_support.h"

#include <wx/statbmp.h>

#include "console/console_app.h"
#include "platform/gui/wx_text.h"

wxStaticBitmap* MakeDialogIcon(wxWindow* parent, int iconEntry) {
  // Out-of-range entries give null, as do unloaded icons.
  if (iconEntry < 0 || iconEntry >= kAppIconCount || !theApp.m_aIcons[iconEntry].hIcon.IsOk()) return nullptr;
  return new wxStaticBitmap(parent, wxID_ANY, theApp.m_aIcons[iconEntry].hIcon);
}

wxArrayString ComboChoices(const std::vector<std::string>& cp932) {
  wxArrayString out;
  for (const std::string& s : cp932) out.Add(plat::gui::ToWx(s));
  return out;
}
