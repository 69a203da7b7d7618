// The window of the input page (dialog 1076).
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "database/db_page_window.h"
#include "database/db_window_support.h"
#include "database/page_db_input.h"
#include "platform/dialog_texts.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace {

using dbwin::Find;

wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_DB_INPUT_PAGE, control)); }

// Enables or disables each listed child of w; a null w, or an id with no window, is skipped.
void EnableAll(wxWindow* w, std::initializer_list<int> ids, bool on) {
  for (int id : ids)
    if (wxWindow* c = w ? w->FindWindow(id) : nullptr) c->Enable(on);
}
}  // namespace

CPageDBInputWindow::CPageDBInputWindow(CPageDBInput& page) : CDBPageWindow(page), m_page(page) {}

void CPageDBInputWindow::CreateControls(wxWindow* parent) {
  dbwin::PaintWholePage(parent);
  auto* top = new wxBoxSizer(wxVERTICAL);
  // Three columns hold label, field and button. The file row has no button, so a spacer fills its
  // third cell.
  auto* grid = new wxFlexGridSizer(3, 4, 4);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(parent, wxID_ANY, Text(IDT_INPUT_DIR_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(parent, IDC_INPUT_FOLDER, wxEmptyString, wxDefaultPosition, wxSize(240, -1)), 1, wxEXPAND);
  grid->Add(new wxButton(parent, IDC_INPUT_BROWSE, Text(IDC_INPUT_BROWSE)));
  grid->Add(new wxStaticText(parent, wxID_ANY, Text(IDT_INPUT_FILE_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  wxArrayString files;
  // The only listed file name; wxCB_DROPDOWN still lets the user type any other name.
  files.Add("catalog.ini");
  grid->Add(new wxComboBox(parent, IDC_FILE, wxEmptyString, wxDefaultPosition, wxSize(240, -1), files,
                           wxCB_DROPDOWN | wxCB_SORT),
            1, wxEXPAND);
  grid->AddSpacer(1);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);

  auto* format = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDT_FORMAT_GROUP));
  wxWindow* box = format->GetStaticBox();
  format->Add(new wxStaticText(box, wxID_ANY, Text(IDT_NOTE)), 0, wxALL, 6);
  // wxRB_GROUP starts the group, so the two radio buttons exclude each other.
  format->Add(new wxRadioButton(box, IDC_CATALOG_FORMAT, Text(IDC_CATALOG_FORMAT),
                                wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
              0, wxALL, 4);
  format->Add(new wxRadioButton(box, IDC_INI_FORMAT, Text(IDC_INI_FORMAT)), 0, wxALL, 4);
  format->Add(new wxCheckBox(box, IDC_ALL_SECTIONS, Text(IDC_ALL_SECTIONS)), 0, wxLEFT | wxALL, 4);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(box, IDC_SECTION_LABEL, Text(IDC_SECTION_LABEL)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(new wxTextCtrl(box, IDC_SECTION, wxEmptyString, wxDefaultPosition, wxSize(200, -1)), 1);
  format->Add(row, 0, wxLEFT | wxALL, 10);
  top->Add(format, 0, wxEXPAND | wxALL, 6);
  parent->SetSizer(top);

  parent->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnCatalogProfileFormat(); }, IDC_CATALOG_FORMAT);
  parent->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnIniFileFormat(); }, IDC_INI_FORMAT);
  parent->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAllSections(); }, IDC_ALL_SECTIONS);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseInputDir(); }, IDC_INPUT_BROWSE);
}

bool CPageDBInputWindow::OnInitDialog() {
  wxWindow* w = GetWindow();
  // ChangeValue fills the fields without sending text events.
  if (auto* c = Find<wxTextCtrl>(w, IDC_SECTION)) c->ChangeValue(plat::gui::ToWx(m_page.GetCatalogSection()));
  if (auto* c = Find<wxTextCtrl>(w, IDC_INPUT_FOLDER)) c->ChangeValue(plat::gui::ToWx(m_page.GetInputDir()));
  if (auto* c = Find<wxComboBox>(w, IDC_FILE)) c->ChangeValue(plat::gui::ToWx(m_page.GetInputFile()));
  auto* catalog = Find<wxRadioButton>(w, IDC_CATALOG_FORMAT);
  auto* ini = Find<wxRadioButton>(w, IDC_INI_FORMAT);
  auto* all = Find<wxCheckBox>(w, IDC_ALL_SECTIONS);
  // Without all three format controls, no radio state is set.
  if (!catalog || !ini || !all) return true;
  // Type 0 selects the catalog format. Types 1 and 2 select the INI format, with the check box set
  // only for 2. Any other value clears both radios and leaves the controls enabled as they were
  // created.
  switch (m_page.GetCatalogType()) {
    case 0:
      catalog->SetValue(true);
      OnCatalogProfileFormat();
      break;
    case 1:
    case 2:
      ini->SetValue(true);
      all->SetValue(m_page.IsAllSections());
      OnIniFileFormat();
      break;
    default:
      catalog->SetValue(false);
      ini->SetValue(false);
      break;
  }
  return true;
}

// The catalog format uses no section, so the section field, its label and the check box are
// disabled. An empty file name gets the first list entry.
void CPageDBInputWindow::OnCatalogProfileFormat() {
  wxWindow* w = GetWindow();
  EnableAll(w, {IDC_SECTION, IDC_SECTION_LABEL, IDC_ALL_SECTIONS}, false);
  auto* file = Find<wxComboBox>(w, IDC_FILE);
  if (file && file->GetValue().empty() && file->GetCount() > 0) file->SetSelection(0);
}

// The check box is enabled first; OnAllSections then enables or disables the section field from
// its state.
void CPageDBInputWindow::OnIniFileFormat() {
  wxWindow* w = GetWindow();
  EnableAll(w, {IDC_ALL_SECTIONS}, true);
  OnAllSections();
}

void CPageDBInputWindow::OnAllSections() {
  wxWindow* w = GetWindow();
  auto* all = Find<wxCheckBox>(w, IDC_ALL_SECTIONS);
  // The section field and its label are enabled only when the check box exists and is unchecked.
  EnableAll(w, {IDC_SECTION, IDC_SECTION_LABEL}, all && !all->GetValue());
}

void CPageDBInputWindow::OnBrowseInputDir() {
  wxWindow* w = GetWindow();
  wxDirDialog chooser(w, plat::gui::ToWx(plat::LoadString(IDS_BROWSE_INPUT_FOLDER)), wxEmptyString,
                      wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  // Cancel leaves the folder field unchanged, and wxDD_DIR_MUST_EXIST allows only existing
  // folders.
  if (chooser.ShowModal() != wxID_OK) return;
  if (auto* folder = Find<wxTextCtrl>(w, IDC_INPUT_FOLDER)) folder->ChangeValue(chooser.GetPath());
}

bool CPageDBInputWindow::DoDataExchange(bool save) {
  wxWindow* w = GetWindow();
  auto* folder = Find<wxTextCtrl>(w, IDC_INPUT_FOLDER);
  auto* file = Find<wxComboBox>(w, IDC_FILE);
  auto* section = Find<wxTextCtrl>(w, IDC_SECTION);
  // Loading, or a missing control, succeeds without doing anything; OnInitDialog fills the
  // controls instead.
  if (!save || !folder || !file || !section) return true;
  // Shows the message, focuses that control and returns false, so callers can return its result
  // directly.
  auto fail = [&](const std::string& message, int control) {
    plat::gui::MessageBox(w, message, GetTitle(), MB_OK | MB_ICONERROR);
    if (wxWindow* c = w->FindWindow(control)) c->SetFocus();
    return false;
  };
  std::string text[3];
  const std::pair<int, wxString> fields[] = {
      {IDC_INPUT_FOLDER, folder->GetValue()}, {IDC_FILE, file->GetValue()}, {IDC_SECTION, section->GetValue()}};
  // All three texts are converted before any check. The first one that can't be converted fails
  // with IDS_BAD_CHARACTERS on its field.
  for (int i = 0; i < 3; ++i) {
    std::optional<std::string> t = plat::gui::FromWx(fields[i].second);
    if (!t) return fail(plat::LoadString(IDS_BAD_CHARACTERS), fields[i].first);
    text[i] = *t;
  }
  int type = 0;
  auto* ini = Find<wxRadioButton>(w, IDC_INI_FORMAT);
  auto* all = Find<wxCheckBox>(w, IDC_ALL_SECTIONS);
  // INI radio and check box both checked gives 2, the INI radio alone gives 1, and anything else
  // gives 0, including no radio selected.
  if (ini && ini->GetValue()) type = (all && all->GetValue()) ? 2 : 1;
  std::string message;
  int control = 0;
  if (!CPageDBInput::CheckInput(text[0], text[1], type, text[2], message, control)) return fail(message, control);
  // The page changes only after every check passes, so a refused save leaves it untouched. The
  // section is stored for every type, and WriteProfile drops it unless the type is 1.
  m_page.SetInputDir(text[0]);
  m_page.SetInputFile(text[1]);
  m_page.SetCatalogSection(text[2]);
  m_page.SetCatalogType(type);
  return true;
}
