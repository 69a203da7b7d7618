// The window of dialog 1062, built when the key entry is shown.
#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "database/catalog_item.h"
#include "database/catalog_item_window.h"
#include "platform/dialog_texts.h"
#include "platform/gui/char_filter.h"
#include "platform/gui/wx_text.h"

namespace {
// Reads the UTF-8 text of one of this dialog's controls from the dialog text table.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_CATALOG_ITEM, control)); }

wxStaticText* Label(wxWindow* parent, int control) { return new wxStaticText(parent, wxID_ANY, Text(control)); }

// Icon resource 1009 from the icon folder beside the library, when it is there.
wxStaticBitmap* DialogIcon(wxWindow* parent) {
  // There is no icon when the module folder is unknown or the image file is missing. The heading
  // row is then laid out without it.
  if (g_strModuleDir.empty()) return nullptr;
  const wxString file = wxString::FromUTF8(g_strModuleDir + "/icons/icon_1009.png");
  if (!wxFileExists(file)) return nullptr;
  // wx error logging is silenced while the image loads, so an unreadable file only gives nullptr.
  wxLogNull quiet;
  wxImage image(file, wxBITMAP_TYPE_PNG);
  return image.IsOk() ? new wxStaticBitmap(parent, wxID_ANY, wxBitmap(image)) : nullptr;
}
}  // namespace

CCatalogItemWindow::CCatalogItemWindow(CCatalogItem& item) : CItemDlgWindow(item), m_entry(item) {}

void CCatalogItemWindow::CreateFields(wxDialog* pDialog, wxSizer* pBody) {
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  if (wxStaticBitmap* icon = DialogIcon(pDialog)) top->Add(icon, 0, wxRIGHT, 10);
  top->Add(Label(pDialog, IDT_HEADING), 1, wxALIGN_CENTER_VERTICAL);
  pBody->Add(top, 0, wxEXPAND | wxBOTTOM, 10);

  auto* item = new wxStaticBoxSizer(wxVERTICAL, pDialog, Text(IDT_EXTRACT_GROUP));
  wxWindow* box = item->GetStaticBox();
  // The grid has two columns; column 1 grows, so the inputs widen with the dialog.
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  grid->Add(Label(box, IDT_NAME_LABEL), 0, wxALIGN_CENTER_VERTICAL);
  wxArrayString known;
  for (const std::string& key : m_entry.GetKnownKeys()) known.Add(plat::gui::ToWx(key));
  // The known keys are offered sorted, and the drop-down style still lets a new name be typed.
  grid->Add(new wxComboBox(box, IDC_ITEM_NAME, wxEmptyString, wxDefaultPosition, wxSize(280, -1), known,
                           wxCB_DROPDOWN | wxCB_SORT),
            1, wxEXPAND);
  grid->Add(Label(box, IDT_ALIAS_LABEL), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(box, IDC_ALIAS, wxEmptyString, wxDefaultPosition, wxSize(280, -1)), 1, wxEXPAND);
  item->Add(grid, 0, wxEXPAND | wxALL, 6);
  item->Add(new wxCheckBox(box, IDC_KEY_REPORT, Text(IDC_KEY_REPORT)), 0, wxALL, 6);
  item->Add(Label(box, IDT_REPORT_NOTE), 0, wxALL, 6);
  pBody->Add(item, 0, wxEXPAND | wxBOTTOM, 10);

  auto* db = new wxStaticBoxSizer(wxVERTICAL, pDialog, Text(IDT_DATABASE_GROUP));
  box = db->GetStaticBox();
  auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
  typeRow->Add(Label(box, IDT_DATA_TYPE_LABEL), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  wxArrayString types;
  for (const std::string& type : CCatalogItem::DataTypes()) types.Add(plat::gui::ToWx(type));
  // The type list is not sorted, so it keeps the order of DataTypes.
  typeRow->Add(new wxComboBox(box, IDC_ITEM_VALUE, wxEmptyString, wxDefaultPosition, wxSize(220, -1), types,
                              wxCB_DROPDOWN),
               0);
  db->Add(typeRow, 0, wxALL, 6);
  auto* lengthRow = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts a group, so the compute button created below is mutually exclusive with this
  // one.
  auto* specify = new wxRadioButton(box, IDC_SPECIFY_LENGTH, Text(IDC_SPECIFY_LENGTH), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
  lengthRow->Add(specify, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // The filter lets only digits be typed; ParseUnsigned still refuses anything else.
  auto* length = new wxTextCtrl(box, IDC_LENGTH, wxEmptyString, wxDefaultPosition, wxSize(70, -1), 0,
                                plat::gui::CharFilter(wxFILTER_DIGITS));
  lengthRow->Add(length, 0);
  db->Add(lengthRow, 0, wxLEFT | wxRIGHT | wxTOP, 6);
  auto* compute = new wxRadioButton(box, IDC_COMPUTE_LENGTH, Text(IDC_COMPUTE_LENGTH));
  db->Add(compute, 0, wxALL, 6);
  db->Add(Label(box, IDT_DATA_TYPE_NOTE), 0, wxALL, 6);
  pBody->Add(db, 0, wxEXPAND);

  // The handlers forward to the entry, which enables or disables the length field.
  specify->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_entry.OnSpecifyLength(); });
  compute->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_entry.OnComputeLength(); });
}
