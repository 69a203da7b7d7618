// The window of the [Generic] page (1048).
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/dialog_texts.h"
#include "platform/gui/char_filter.h"
#include "profiles/page_generic_config.h"
#include "profiles/settings_page_window.h"
#include "resources/resource_ids.h"

namespace {
// Looks up a control's text among the Generic page's dialog texts and converts it from UTF-8, so
// each label here has the same wording as the page's template.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_GENERIC_PAGE, control)); }
}  // namespace

// Stacks two framed groups vertically on the page; each input control carries the id that the page
// model's field exchange reads and writes.
void CPageGenericConfigWindow::BuildControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  // Children of a static box sizer are created on its static box, not on the page, so that they
  // draw inside the frame.
  auto* threads = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDT_THREADS_GROUP));
  wxWindow* tbox = threads->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(tbox, wxID_ANY, Text(IDT_SERVER_COUNT_LABEL)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  // The character filter is built for wxFILTER_DIGITS, so typing into the server count is limited
  // to digits.
  row->Add(new wxTextCtrl(tbox, IDC_GENERAL_THREADS, wxEmptyString, wxDefaultPosition, wxSize(80, -1), 0,
                          plat::gui::CharFilter(wxFILTER_DIGITS)),
           0, wxALIGN_CENTER_VERTICAL);
  threads->Add(row, 0, wxALL, 4);
  threads->Add(new wxStaticText(tbox, wxID_ANY, Text(IDT_THREADS_NOTE)), 0, wxALL, 4);
  top->Add(threads, 0, wxEXPAND | wxALL, 6);

  auto* errors = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDT_ERROR_GROUP));
  wxWindow* ebox = errors->GetStaticBox();
  errors->Add(new wxCheckBox(ebox, IDC_GENERAL_STOP_ON_ERROR, Text(IDC_GENERAL_STOP_ON_ERROR)), 0, wxALL, 4);
  errors->Add(new wxStaticText(ebox, wxID_ANY, Text(IDT_ERROR_NOTE)), 0, wxALL, 4);
  top->Add(errors, 0, wxEXPAND | wxALL, 6);

  // The automatic-exit group is kept but never shown.
  (new wxCheckBox(parent, IDC_AUTO_EXIT, Text(IDC_AUTO_EXIT)))->Hide();

  // The page takes the sizer, which lays out every control added above.
  parent->SetSizer(top);
}
