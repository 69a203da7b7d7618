/*
 * Shows a finished database run's notes under a headline that counts them. Where message boxes are
 * hooked, the notes go out as one box; otherwise they go into a resizable modal dialog, where a
 * read-only multiline text holds one note per line.
 */
#include "console/run_notes_dlg.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

void ShowRunNotes(wxWindow* parent, const std::string& caption, const std::vector<std::string>& notes) {
  const std::string headline =
      plat::FormatMessage(plat::LoadString(IDS_DATABASE_RUN_NOTES), {static_cast<std::int64_t>(notes.size())});
  // Where message boxes go to a hook (tests), the notes go there as one box too.
  plat::gui::MessageBoxHook hook = plat::gui::SetMessageBoxHook({});
  // Clearing the hook returned the one in place, so it is put back here, before either path
  // returns.
  plat::gui::SetMessageBoxHook(hook);
  if (hook) {
    std::string text = headline;
    for (const std::string& note : notes) text += "\n" + note;
    plat::gui::MessageBox(parent, text, caption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  wxDialog dialog(parent, wxID_ANY, plat::gui::ToWx(caption), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  dialog.SetName("run_notes");
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(new wxStaticText(&dialog, wxID_ANY, plat::gui::ToWx(headline)), 0, wxALL, 12);
  wxString text;
  for (const std::string& note : notes) text << plat::gui::ToWx(note) << '\n';
  // FromDIP scales the 640×240 starting size to the display; the stretch factor 1 below lets the
  // text grow with the dialog.
  auto* lines = new wxTextCtrl(&dialog, wxID_ANY, text, wxDefaultPosition, dialog.FromDIP(wxSize(640, 240)),
                               wxTE_MULTILINE | wxTE_READONLY);
  lines->SetName("notes");
  outer->Add(lines, 1, wxEXPAND | wxLEFT | wxRIGHT, 12);
  auto* ok = new wxButton(&dialog, wxID_OK, "OK");
  ok->SetDefault();
  outer->Add(ok, 0, wxALIGN_RIGHT | wxALL, 12);
  // The dialog takes ownership of the sizer, and its child controls are destroyed with it.
  dialog.SetSizerAndFit(outer);
  dialog.CentreOnParent();
  ok->SetFocus();
  // Blocks until OK or close.
  dialog.ShowModal();
}
