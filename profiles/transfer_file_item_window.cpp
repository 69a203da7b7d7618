// The transfer entry's dialog 1046.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "platform/dialog_texts.h"
#include "platform/gui/wx_text.h"
#include "profiles/item_dlg_window.h"
#include "profiles/transfer_entry_rules.h"
#include "profiles/transfer_file_item.h"
#include "resources/resource_ids.h"

namespace {
// Each radio gets its own handler, so the option boxes follow the clicked condition.
const int kConditionRadios[] = {IDC_COPY_ALWAYS, IDC_COPY_IF_EXISTS, IDC_COPY_IF_MISSING};
constexpr int kGroupMargin = 6;  // between a group's frame and its controls
// Offered in the pattern drop-down; since the combo is not read-only, any other pattern can still
// be typed.
const char* const kPatterns[] = {"catalog.*", "*.vr?", "*.vrn", "*.vrs", "*.vrc", "*.wbt", "*.ini", "*.exe", "*.dll"};

// Control texts come from the dialog's text table as UTF-8.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_TRANSFER_FILE_ITEM, control)); }
}  // namespace

CTransferFileItemWindow::CTransferFileItemWindow(CTransferFileItem& item) : CItemDlgWindow(item), m_entry(item) {}

// Does nothing until CreateFields has built the details sizer and the dialog has a sizer. It then
// shows or hides the whole details part as one. SetSizeHints before Fit lets the minimum size
// shrink too, so the dialog gets smaller when the details are hidden.
void CTransferFileItemWindow::StateChanged() {
  wxDialog* dlg = GetDialog();
  if (!dlg || !m_pDetails || !dlg->GetSizer()) return;
  dlg->GetSizer()->Show(m_pDetails, m_entry.DetailsVisible(), true);
  dlg->Layout();
  dlg->GetSizer()->SetSizeHints(dlg);
  dlg->Fit();
}

// Fills the two folder combos from the choice lists the entry built. Because the combos are
// created with wxCB_SORT, they show the choices sorted rather than known-folders-first.
void CTransferFileItemWindow::OnInitDone(wxDialog& dlg) {
  const std::pair<int, const std::vector<std::string>*> combos[] = {{IDC_ITEM_NAME, &m_entry.GetSourceChoices()},
                                                                     {IDC_ITEM_VALUE, &m_entry.GetTargetChoices()}};
  for (auto [id, choices] : combos)
    if (auto* combo = dynamic_cast<wxComboBox*>(dlg.FindWindow(id)))
      for (const std::string& dir : *choices) combo->Append(plat::gui::ToWx(dir));
  // With no condition in the stored flags, checking the hidden radio clears the three visible
  // ones, which unchecking alone cannot do in a radio group.
  if (transfer_entry::ConditionRadioFor(m_entry.GetFlags()) == 0 && m_pNoCondition)
    static_cast<wxRadioButton*>(m_pNoCondition)->SetValue(true);
}

void CTransferFileItemWindow::CreateFields(wxDialog* dlg, wxSizer* body) {
  // Puts a label above a row whose combo takes all the spare width (proportion 1), with its browse
  // button to the right.
  auto folderRow = [&](int labelKey, int comboId, int buttonId) {
    body->Add(new wxStaticText(dlg, wxID_ANY, Text(labelKey)), 0, wxTOP, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxComboBox(dlg, comboId, wxEmptyString, wxDefaultPosition, wxSize(320, -1), 0, nullptr,
                            wxCB_DROPDOWN | wxCB_SORT),
             1, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxButton(dlg, buttonId, Text(buttonId)), 0, wxLEFT, 4);
    body->Add(row, 0, wxEXPAND);
  };

  // Created empty; OnInitDialog fills in the note for the direction.
  body->Add(new wxStaticText(dlg, IDC_DIRECTION_NOTE, wxEmptyString), 0, wxEXPAND | wxBOTTOM, 4);
  folderRow(IDT_NAME_LABEL, IDC_ITEM_NAME, IDC_BROWSE_SOURCE);
  body->Add(new wxCheckBox(dlg, IDC_SUBDIRS, Text(IDC_SUBDIRS)), 0, wxTOP, 4);
  folderRow(IDT_VALUE_LABEL, IDC_ITEM_VALUE, IDC_BROWSE_TARGET);
  body->Add(new wxCheckBox(dlg, IDC_ENTRY_DETAILS, Text(IDC_ENTRY_DETAILS)), 0, wxTOP, 6);

  // Everything added to m_pDetails is shown or hidden as one unit by StateChanged.
  m_pDetails = new wxBoxSizer(wxVERTICAL);
  auto* filesGroup = new wxStaticBoxSizer(wxVERTICAL, dlg, Text(IDT_FILES_GROUP));
  // The group's controls are children of its static box, as wxStaticBoxSizer expects.
  wxWindow* fbox = filesGroup->GetStaticBox();
  auto* files = new wxBoxSizer(wxVERTICAL);  // the group's controls, clear of its frame
  // wxRB_GROUP starts the files group, so these two radios exclude only each other.
  files->Add(new wxRadioButton(fbox, IDC_ALL_FILES, Text(IDC_ALL_FILES), wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP));
  auto* patternRow = new wxBoxSizer(wxHORIZONTAL);
  patternRow->Add(new wxRadioButton(fbox, IDC_USE_PATTERN, Text(IDC_USE_PATTERN)), 0,
                  wxALIGN_CENTER_VERTICAL);
  wxArrayString patterns;
  for (const char* p : kPatterns) patterns.Add(p);
  patternRow->Add(new wxComboBox(fbox, IDC_PATTERN, wxEmptyString, wxDefaultPosition, wxSize(140, -1), patterns,
                                 wxCB_DROPDOWN),
                  1, wxALIGN_CENTER_VERTICAL);
  patternRow->Add(new wxButton(fbox, IDC_BROWSE_FILE, Text(IDC_BROWSE_FILE)), 0, wxLEFT, 4);
  files->Add(patternRow, 0, wxEXPAND | wxTOP, 2);
  files->Add(new wxStaticText(fbox, wxID_ANY, Text(IDT_NOTE)), 0, wxTOP, 4);
  filesGroup->Add(files, 0, wxEXPAND | wxALL, kGroupMargin);
  m_pDetails->Add(filesGroup, 0, wxEXPAND | wxTOP, 4);

  auto* condGroup = new wxStaticBoxSizer(wxVERTICAL, dlg, Text(IDT_CONDITION_GROUP));
  wxWindow* cbox = condGroup->GetStaticBox();
  auto* cond = new wxBoxSizer(wxVERTICAL);
  // Starts the condition group; the hidden radio created next under the same box joins it.
  cond->Add(new wxRadioButton(cbox, IDC_COPY_ALWAYS, Text(IDC_COPY_ALWAYS), wxDefaultPosition, wxDefaultSize,
                              wxRB_GROUP));
  cond->Add(new wxRadioButton(cbox, IDC_COPY_IF_EXISTS, Text(IDC_COPY_IF_EXISTS)));
  cond->Add(new wxRadioButton(cbox, IDC_COPY_IF_MISSING, Text(IDC_COPY_IF_MISSING)));
  // Stands for "no condition chosen", which a group of radio buttons cannot show otherwise.
  auto* none = new wxRadioButton(cbox, wxID_ANY, wxEmptyString);
  // Kept hidden, so the user can never pick it; only OnInitDone checks it.
  none->Hide();
  m_pNoCondition = none;
  // The option boxes are check boxes, so they stay outside the radio group.
  cond->Add(new wxCheckBox(cbox, IDC_SKIP_IF_NEWER, Text(IDC_SKIP_IF_NEWER)), 0, wxTOP, 4);
  cond->Add(new wxCheckBox(cbox, IDC_SKIP_IF_SAME, Text(IDC_SKIP_IF_SAME)));
  cond->Add(new wxCheckBox(cbox, IDC_OVERWRITE_READONLY, Text(IDC_OVERWRITE_READONLY)));
  condGroup->Add(cond, 0, wxEXPAND | wxALL, kGroupMargin);
  m_pDetails->Add(condGroup, 0, wxEXPAND | wxTOP, 4);
  body->Add(m_pDetails, 0, wxEXPAND);

  // Binding on the dialog by control id catches the children's events, because command events
  // travel up to the parent. Every handler only forwards to the entry, which holds the rules.
  dlg->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_entry.OnPatternRadio(true); }, IDC_ALL_FILES);
  dlg->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_entry.OnPatternRadio(false); }, IDC_USE_PATTERN);
  // id is captured by value, so each radio reports its own condition.
  for (int id : kConditionRadios)
    dlg->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { m_entry.OnConditionRadio(id); }, id);
  dlg->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_entry.OnDetailsClicked(); }, IDC_ENTRY_DETAILS);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_entry.OnBrowseFolder(IDC_BROWSE_SOURCE); }, IDC_BROWSE_SOURCE);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_entry.OnBrowseFolder(IDC_BROWSE_TARGET); }, IDC_BROWSE_TARGET);
  dlg->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_entry.OnBrowseFile(); }, IDC_BROWSE_FILE);
}
