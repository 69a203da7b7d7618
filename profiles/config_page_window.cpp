// The window of a profile page: the path field, the subclass's controls, the entry list and the
// five buttons, built each time a sheet shows the page.
#include "profiles/config_page_window.h"

#include <algorithm>
#include <utility>

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/dialog_texts.h"
#include "platform/gui/dialog_ids.h"
#include "profiles/config_list_window.h"
#include "profiles/dialog_controls_window.h"

namespace {
const int kButtons[] = {IDC_OPEN, IDC_SAVE, IDC_ITEM_ADD, IDC_ITEM_EDIT, IDC_ITEM_DELETE};

// After an entry's dialog (or the deletion) the keyboard is on the entry list again: the rows
// from `first` on are the selection (the entries just added), else it stays; the last selected
// row is current. Without a selection the row at `fallback` (or the last) is selected and
// current (the selected entries deleted); with no fallback (-1) the first row is current.
void BackToEntries(CConfigListCtrl& rows, int first = -1, int fallback = -1) {
  const int count = rows.GetItemCount();
  if (count == 0) return;
  if (first >= 0 && first < count)
    for (int row = 0; row < count; ++row) rows.SetItemSelected(row, row >= first);
  int current = -1;
  for (int row = rows.GetNextSelected(-1); row >= 0; row = rows.GetNextSelected(row)) current = row;
  if (current < 0 && fallback >= 0) {
    current = std::min(fallback, count - 1);
    rows.SetItemSelected(current, true);
  }
  rows.FocusRow(current >= 0 ? current : 0);
}
}  // namespace

wxImageList* ProfileSmallImages() {
  // An image list is usable once the start-up has made it.
  return theApp.m_imlSmall.GetSize() != wxSize(0, 0) ? &theApp.m_imlSmall : nullptr;
}

CConfigPage::CConfigPage(CConfig& config) : PropertyPage(config.GetTemplateId()), m_config(config) {
  SetTitle(config.GetTitle());
  wxImageList* images = ProfileSmallImages();
  const int pos = config.Context().Resources().GetSmallImagePos(config.GetTabIcon());
  if (images && pos >= 0) SetTabIcon(images, pos);
}

CConfigPage::~CConfigPage() = default;

void CConfigPage::CreateExtraControls(wxWindow*, wxSizer*) {}

void CConfigPage::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
  if (!m_config.GetPathLabelUtf8().empty())
    pathRow->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(m_config.GetPathLabelUtf8())), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  pathRow->Add(new wxTextCtrl(parent, IDC_PROFILE_PATH, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY | wxHSCROLL),
               1, wxALIGN_CENTER_VERTICAL);
  top->Add(pathRow, 0, wxEXPAND | wxALL, 7);

  CreateExtraControls(parent, top);

  auto* list = new wxListCtrl(parent, IDC_ITEM_LIST, wxDefaultPosition, wxSize(460, 200), wxLC_REPORT);
  top->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 7);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  // The page's template may give a button its own text; the five are otherwise the same on every page.
  const int templateId = static_cast<int>(m_config.GetTemplateId());
  for (int id : kButtons)
    buttons->Add(new wxButton(parent, id, wxString::FromUTF8(plat::DialogText(templateId, id))), 0, wxLEFT, 4);
  top->Add(buttons, 0, wxEXPAND | wxALL, 7);
  parent->SetSizer(top);

  CConfig& c = m_config;
  parent->Bind(wxEVT_BUTTON, [&c](wxCommandEvent&) { c.OnButtonOpen(); }, IDC_OPEN);
  parent->Bind(wxEVT_BUTTON, [&c](wxCommandEvent&) { c.OnButtonSave(); }, IDC_SAVE);
  parent->Bind(
      wxEVT_BUTTON,
      [&c](wxCommandEvent&) {
        const int before = c.GetListCtrl().GetItemCount();
        c.OnButtonAdd();
        if (c.GetListCtrl().GetItemCount() > before) BackToEntries(c.GetListCtrl(), before);
      },
      IDC_ITEM_ADD);
  for (auto [id, handler] : {std::pair{IDC_ITEM_EDIT, &CConfig::OnButtonEdit},
                             std::pair{IDC_ITEM_DELETE, &CConfig::OnButtonDelete}}) {
    parent->Bind(
        wxEVT_BUTTON,
        [&c, handler = handler](wxCommandEvent&) {
          CConfigListCtrl& rows = c.GetListCtrl();
          const int count = rows.GetItemCount();
          const int firstSelected = rows.GetNextSelected(-1);
          (c.*handler)();
          // After a deletion the row that took the first deleted one's place is the selection.
          BackToEntries(rows, -1, rows.GetItemCount() < count ? firstSelected : -1);
        },
        id);
  }
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [&c](wxListEvent&) { c.OnListDblClick(); });
  list->Bind(wxEVT_LIST_COL_CLICK, [&c](wxListEvent& e) { c.OnListColumnClick(e.GetColumn()); });

  m_config.SetView(this);
  AttachFields(m_config.Fields(), parent);
  AttachList(m_config.GetListCtrl(), list, ProfileSmallImages());
}

bool CConfigPage::OnInitDialog() {
  PropertyPage::OnInitDialog();
  return m_config.OnInitDialog();
}

bool CConfigPage::DoDataExchange(bool saveAndValidate) { return m_config.DoDataExchange(saveAndValidate); }

bool CConfigPage::OnSetActive() {
  const int entries = m_config.GetItemCount();
  if (!m_config.OnSetActive() || !PropertyPage::OnSetActive()) return false;
  // Entries the page added as it became active (a wizard's automatic server add) are the
  // selection of the entry list, which has the keyboard once the page is shown.
  if (m_config.GetItemCount() > entries && GetWindow() != nullptr) {
    CConfigListCtrl& rows = m_config.GetListCtrl();
    GetWindow()->CallAfter([&rows, entries] { BackToEntries(rows, entries); });
  }
  return true;
}

void CConfigPage::OnDestroyWindow() {
  m_config.GetListCtrl().Detach();
  m_config.Fields().Detach();
  m_config.SetView(nullptr);
}

void CConfigPage::EnableBackAndNext() { SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT); }

plat::gui::PropertyPage& PageOf(CConfig& config) {
  if (auto* page = dynamic_cast<CConfigPage*>(config.GetWindowHalf())) return *page;
  const ConfigPageMaker maker = config.Context().pMakePage;
  std::unique_ptr<IConfigPageWindow> made = maker ? maker(config) : nullptr;
  if (!dynamic_cast<CConfigPage*>(made.get())) made = std::make_unique<CConfigPage>(config);
  config.SetWindowHalf(std::move(made));
  return *dynamic_cast<CConfigPage*>(config.GetWindowHalf());
}

wxWindow* PageWindowOf(CConfig& config) {
  auto* page = dynamic_cast<CConfigPage*>(config.GetWindowHalf());
  return page ? page->GetWindow() : nullptr;
}
