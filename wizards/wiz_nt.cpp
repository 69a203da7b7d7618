/*
 * The NT console wizard. CWizNtSheet holds two pages: a welcome page with a notice and two check
 * boxes, and a computer list whose search runs on worker threads. The threads report back only by
 * posting to a UI dispatcher, guarded by a shared alive flag. CSearchNodeDlg edits one search
 * node, either a server profile file or a catalog folder, in a modal dialog built on demand.
 * CSearchNodeListDlg owns its nodes in m_aNodes, and each list row carries its node's pointer as
 * item data so edit and delete can find it. RunNtConsoleWizard creates the sheet, adds the nodes,
 * and runs it modally.
 */
#include "wizards/wiz_nt.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "console/delete_items_dlg.h"
#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/list_columns.h"
#include "platform/gui/message_box.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "profiles/dialog_controls_window.h"
#include "profiles/item_dlg_window.h"
#include "resources/resource_ids.h"
#include "wizards/task_page_layout.h"

namespace {
constexpr int kGap = 7;

// Converts UTF-8 text, such as the dialog text table returns, to wxString.
wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }
wxString Text(int dialogId, int control) { return U(plat::DialogText(dialogId, control)); }

// Position in the application's small image list of an icon resource.
int SmallImageOf(int iconId) {
  // A resource missing from kAppIconIds gives -1, and its row is then shown without an image.
  for (int i = 0; i < kAppIconCount; ++i)
    if (kAppIconIds[i] == iconId) return theApp.SmallImagePos(i);
  return -1;
}

void GiveAppImages(wxListCtrl* list) {
  // Empty image lists mean the application's start-up did not run, so the list gets no image
  // lists.
  if (theApp.m_imlSmall.GetSize() == wxSize(0, 0)) return;  // no start-up, no images
  list->SetImageList(&theApp.m_imlSmall, wxIMAGE_LIST_SMALL);
  list->SetImageList(&theApp.m_imlLarge, wxIMAGE_LIST_NORMAL);
}

wxDialog* MakeDialog(wxWindow* parent, int dialogId) {
  // The caption comes from each dialog's IDT_CAPTION text. The caller destroys the dialog.
  auto* dialog = new wxDialog(parent, wxID_ANY, Text(dialogId, IDT_CAPTION));
  plat::gui::ApplyDialogFont(dialog);
  return dialog;
}

// OK and Cancel at the bottom right of a dialog.
wxSizer* OkCancelRow(wxDialog* dialog, int dialogId) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  // The standard ids let Cancel close the dialog through wx's default handling. OK is the default
  // button.
  auto* ok = new wxButton(dialog, wxID_OK, Text(dialogId, IDOK));
  ok->SetDefault();
  row->Add(ok, 0, wxRIGHT, kGap);
  row->Add(new wxButton(dialog, wxID_CANCEL, Text(dialogId, IDCANCEL)));
  return row;
}
}  // namespace

// ---- CSearchNodeDlg ----

void CSearchNodeDlg::OnInitDialog() {
  // Exactly one of the two radio buttons is checked, as chosen by m_bCatalog.
  m_fields.SetCheck(IDC_KIND_SERVER, m_bCatalog ? 0 : 1);
  m_fields.SetCheck(IDC_KIND_CATALOG, m_bCatalog ? 1 : 0);
  m_fields.SetText(IDC_LOCATION, m_strLocation);
}

bool CSearchNodeDlg::OnOK() {
  // A caption with no CP932 form becomes empty.
  const std::string caption = plat::cp932::FromUtf8(plat::DialogText(IDD_NT_NODE, IDT_CAPTION)).value_or(std::string());
  std::string location;
  // GetText fails when the entry cannot be represented. The focus then goes back to the field
  // before the message, and the dialog stays open.
  if (!m_fields.GetText(IDC_LOCATION, location)) {
    m_fields.Focus(IDC_LOCATION);
    plat::gui::MessageBox(m_pDialog, plat::LoadString(IDS_BAD_CHARACTERS), caption, MB_OK | MB_ICONERROR);
    return false;
  }
  if (location.empty()) {
    m_fields.Focus(IDC_LOCATION);
    plat::gui::MessageBox(m_pDialog, plat::LoadString(IDS_NO_LOCATION), caption, MB_OK | MB_ICONERROR);
    return false;
  }
  // When neither radio button is checked, m_bCatalog keeps its value.
  if (m_fields.GetCheck(IDC_KIND_SERVER)) m_bCatalog = false;
  else if (m_fields.GetCheck(IDC_KIND_CATALOG)) m_bCatalog = true;
  m_strLocation = location;
  return true;
}

void CSearchNodeDlg::OnBrowse() {
  // A server node is browsed as a file, with a "txt" default extension; a catalog node is browsed
  // as an existing folder.
  if (m_fields.GetCheck(IDC_KIND_SERVER)) {
    CFileDialogRequest request;
    request.bOpen = true;
    request.strDefaultExt = "txt";
    request.strFilter = plat::LoadString(IDS_SERVER_PROFILE_FILTER);
    std::string path;
    if (WindowProfileUi().BrowseFile(WindowParent(m_pDialog), request, path)) m_fields.SetText(IDC_LOCATION, path);
    return;
  }
  wxDirDialog folders(m_pDialog, plat::gui::ToWx(plat::LoadString(IDS_PROFILE_PLACE)), wxString(),
                      wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (folders.ShowModal() != wxID_OK) return;
  // A folder path with no representable form is reported and leaves the field unchanged.
  if (auto path = plat::gui::FromWx(folders.GetPath())) m_fields.SetText(IDC_LOCATION, *path);
  else plat::gui::MessageBox(m_pDialog, plat::LoadString(IDS_BAD_CHARACTERS), std::string(), MB_OK | MB_ICONERROR);
}

int CSearchNodeDlg::DoModal() {
  wxDialog* dialog = MakeDialog(m_pParent, IDD_NT_NODE);
  m_pDialog = dialog;
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxRadioButton(dialog, IDC_KIND_SERVER, Text(IDD_NT_NODE, IDC_KIND_SERVER), wxDefaultPosition,
                             wxDefaultSize, wxRB_GROUP),
           0, wxALL, kGap);
  top->Add(new wxRadioButton(dialog, IDC_KIND_CATALOG, Text(IDD_NT_NODE, IDC_KIND_CATALOG)), 0, wxLEFT | wxRIGHT, kGap);
  top->Add(new wxStaticText(dialog, wxID_ANY, Text(IDD_NT_NODE, IDT_LOCATION_LABEL)), 0, wxALL, kGap);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxTextCtrl(dialog, IDC_LOCATION, wxString(), wxDefaultPosition, wxSize(320, -1)), 1, wxRIGHT, kGap);
  auto* browse = new wxButton(dialog, IDC_WIZ_BROWSE, Text(IDD_NT_NODE, IDC_WIZ_BROWSE));
  row->Add(browse);
  top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, kGap);
  top->Add(OkCancelRow(dialog, IDD_NT_NODE), 0, wxEXPAND | wxALL, kGap);
  dialog->SetSizerAndFit(top);
  // The fields are attached before OnInitDialog, because it writes through them.
  AttachFields(m_fields, dialog);
  OnInitDialog();
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
  // Only OK is handled here. It closes the dialog only when OnOK accepts the input, and other
  // buttons skip to the default handling.
  dialog->Bind(wxEVT_BUTTON, [this, dialog](wxCommandEvent& e) {
    if (e.GetId() != wxID_OK) return e.Skip();
    if (OnOK()) dialog->EndModal(wxID_OK);
  }, wxID_OK);
  dialog->CentreOnParent();
  const int result = dialog->ShowModal() == wxID_OK ? IDOK : IDCANCEL;
  // The fields are detached and m_pDialog cleared before Destroy, so no pointer outlives the
  // dialog.
  m_fields.Detach();
  m_pDialog = nullptr;
  dialog->Destroy();
  return result;
}

// ---- CSearchNodeListDlg ----

CSearchNodeListDlg::~CSearchNodeListDlg() {
  // The list dialog owns every node in m_aNodes.
  for (CSearchNodeDlg* node : m_aNodes) delete node;
}

void CSearchNodeListDlg::AddNodes(const std::string& serverProfile, const std::string& catalogFolder) {
  // An empty string adds no node; the server node, when present, comes first.
  if (!serverProfile.empty()) {
    auto* node = new CSearchNodeDlg();
    node->SetNode(false, serverProfile);
    m_aNodes.push_back(node);
  }
  if (!catalogFolder.empty()) {
    auto* node = new CSearchNodeDlg();
    node->SetNode(true, catalogFolder);
    m_aNodes.push_back(node);
  }
}

void CSearchNodeListDlg::InsertRow(int row, const CSearchNodeDlg* node) {
  if (!m_listNodes) return;
  const int image = SmallImageOf(node->IsCatalog() ? IDI_CATALOG_NODE : IDI_SERVER);
  // A row at or past the end is inserted, and its actual index is used from then on; an existing
  // row is overwritten in place after an edit.
  if (row >= m_listNodes->GetItemCount()) {
    row = static_cast<int>(m_listNodes->InsertItem(row, plat::gui::ToWx(node->GetLocation()), image));
  } else {
    m_listNodes->SetItem(row, 0, plat::gui::ToWx(node->GetLocation()), image);
  }
  // The row's item data is the node pointer that OnEdit and OnDelete read back.
  m_listNodes->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(node));
}

int CSearchNodeListDlg::DoModal(wxWindow* parent) {
  wxDialog* dialog = MakeDialog(parent, IDD_NT_NODE_LIST);
  m_pDialog = dialog;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  m_listNodes = new wxListCtrl(dialog, IDC_NODES, wxDefaultPosition, wxSize(420, 200), wxLC_REPORT);
  body->Add(m_listNodes, 1, wxEXPAND | wxRIGHT, kGap);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  for (int id : {IDC_NODE_ADD, IDC_NODE_EDIT, IDC_NODE_DELETE}) {
    auto* b = new wxButton(dialog, id, Text(IDD_NT_NODE_LIST, id));
    buttons->Add(b, 0, wxBOTTOM, kGap);
    b->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) {
      if (id == IDC_NODE_ADD) OnAdd();
      else if (id == IDC_NODE_EDIT) OnEdit();
      else OnDelete();
    });
  }
  body->Add(buttons);
  top->Add(body, 1, wxEXPAND | wxALL, kGap);
  top->Add(OkCancelRow(dialog, IDD_NT_NODE_LIST), 0, wxEXPAND | wxALL, kGap);
  dialog->SetSizerAndFit(top);
  GiveAppImages(m_listNodes);
  m_listNodes->InsertColumn(0, plat::gui::ToWx(plat::LoadString(IDS_PROFILE_PLACE)), wxLIST_FORMAT_LEFT, 400);
  // Rows follow the order of m_aNodes.
  for (std::size_t i = 0; i < m_aNodes.size(); ++i) InsertRow(static_cast<int>(i), m_aNodes[i]);
  // Double-clicking or pressing Enter on a row edits the selected rows.
  m_listNodes->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnEdit(); });
  dialog->CentreOnParent();
  const int result = dialog->ShowModal() == wxID_OK ? IDOK : IDCANCEL;
  // Once the list pointer is cleared, the handlers and InsertRow do nothing after the dialog
  // closes.
  m_listNodes = nullptr;
  m_pDialog = nullptr;
  dialog->Destroy();
  return result;
}

void CSearchNodeListDlg::OnAdd() {
  CSearchNodeDlg* node = NewNode();
  node->SetParentWindow(m_pDialog);
  // A cancelled node is deleted; an accepted one passes into m_aNodes.
  if (node->DoModal() != IDOK) {
    delete node;
    return;
  }
  m_aNodes.push_back(node);
  InsertRow(m_listNodes ? m_listNodes->GetItemCount() : 0, node);
}

void CSearchNodeListDlg::OnEdit() {
  if (!m_listNodes) return;
  // Each selected row is edited in turn, and only an accepted edit rewrites its row.
  for (long row = m_listNodes->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = m_listNodes->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    auto* node = reinterpret_cast<CSearchNodeDlg*>(m_listNodes->GetItemData(row));
    if (!node) continue;
    node->SetParentWindow(m_pDialog);
    if (node->DoModal() == IDOK) InsertRow(static_cast<int>(row), node);
  }
}

void CSearchNodeListDlg::OnDelete() {
  if (!m_listNodes) return;
  CDeleteItemsDlg confirm(m_pDialog);
  // The confirmation lists every selected node before anything is removed.
  for (long row = m_listNodes->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = m_listNodes->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    if (auto* node = reinterpret_cast<CSearchNodeDlg*>(m_listNodes->GetItemData(row)))
      confirm.AddName(node->GetLocation());
  if (confirm.DoModal() != IDOK) return;
  // The search restarts from -1 after each deletion, because deleting shifts the later rows; the
  // loop ends when no selected row remains.
  for (long row = m_listNodes->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = m_listNodes->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    auto* node = reinterpret_cast<CSearchNodeDlg*>(m_listNodes->GetItemData(row));
    m_listNodes->DeleteItem(row);
    // A node is deleted only when it is found in m_aNodes.
    auto it = std::find(m_aNodes.begin(), m_aNodes.end(), node);
    if (it != m_aNodes.end()) {
      delete *it;
      m_aNodes.erase(it);
    }
  }
}

// ---- CWizNtWelcome ----

CWizNtWelcome::CWizNtWelcome() : plat::gui::PropertyPage(IDD) {}

void CWizNtWelcome::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(new wxStaticBitmap(parent, wxID_ANY, AppIconBitmap(IDI_APPOINTMENT)), 0, wxRIGHT, kGap * 2);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(new wxStaticText(parent, wxID_ANY, Text(IDD_NT_WELCOME, IDT_HEADING)), 0, wxBOTTOM, kGap);
  texts->Add(new wxStaticText(parent, wxID_ANY, Text(IDD_NT_WELCOME, IDT_SUBHEADING)));
  head->Add(texts, 1);
  top->Add(head, 0, wxEXPAND | wxALL, kGap);
  top->Add(new wxTextCtrl(parent, IDC_NT_NOTICE, wxString(), wxDefaultPosition, wxSize(440, 190),
                          wxTE_MULTILINE | wxTE_READONLY),
           1, wxEXPAND | wxALL, kGap);
  top->Add(new wxCheckBox(parent, IDC_FILE_SERVERS, Text(IDD_NT_WELCOME, IDC_FILE_SERVERS)), 0, wxLEFT | wxRIGHT, kGap);
  top->Add(new wxCheckBox(parent, IDC_INVENTORY, Text(IDD_NT_WELCOME, IDC_INVENTORY)), 0, wxALL, kGap);
  parent->SetSizer(top);
}

bool CWizNtWelcome::OnInitDialog() {
  m_strNotice = plat::LoadString(IDS_NOTICE);
  // The notice's CR LF pairs become LF for the text control. ChangeValue sets the text without a
  // change event.
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetWindow() ? GetWindow()->FindWindow(IDC_NT_NOTICE) : nullptr)) {
    wxString text = plat::gui::ToWx(m_strNotice);
    text.Replace("\r\n", "\n");
    edit->ChangeValue(text);
  }
  return true;
}

bool CWizNtWelcome::OnSetActive() {
  // The first page offers Next only.
  SetWizardButtons(PSWIZB_NEXT);
  return plat::gui::PropertyPage::OnSetActive();
}

// ---- CWizNtList ----

CWizNtList::CWizNtList() : plat::gui::PropertyPage(IDD) {}

// The destructor waits for every search thread, since the threads use the page.
CWizNtList::~CWizNtList() { JoinSearches(); }

void CWizNtList::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(new wxStaticBitmap(parent, wxID_ANY, AppIconBitmap(IDI_APPOINTMENT)), 0, wxRIGHT, kGap * 2);
  head->Add(new wxStaticText(parent, wxID_ANY, Text(IDD_NT_SEARCH, IDT_HEADING)), 1, wxALIGN_CENTER_VERTICAL);
  top->Add(head, 0, wxEXPAND | wxALL, kGap);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  m_listComputers = new wxListCtrl(parent, IDC_COMPUTERS, wxDefaultPosition, wxSize(320, 200), wxLC_REPORT);
  body->Add(m_listComputers, 1, wxEXPAND | wxRIGHT, kGap);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  for (int id : {IDC_NT_SEARCH, IDC_STOP, IDC_TARGETS}) {
    auto* b = new wxButton(parent, id, Text(IDD_NT_SEARCH, id));
    buttons->Add(b, 0, wxBOTTOM, kGap);
    if (id == IDC_NT_SEARCH) b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); });
    if (id == IDC_TARGETS) b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTargets(); });
  }
  body->Add(buttons);
  top->Add(body, 1, wxEXPAND | wxLEFT | wxRIGHT, kGap);
  m_progress = new wxGauge(parent, IDC_SEARCH_PROGRESS, 100, wxDefaultPosition, wxSize(-1, 16));
  top->Add(m_progress, 0, wxEXPAND | wxALL, kGap);
  parent->SetSizer(top);
  // The flag is shared with the worker threads' posts, which check it before touching the gauge.
  m_pWindowAlive = std::make_shared<std::atomic<bool>>(true);
}

bool CWizNtList::OnInitDialog() {
  GiveAppImages(m_listComputers);
  int column = 0;
  for (unsigned title : {IDS_COMPUTER_NAME, IDS_COMPUTER_FOLDER}) {
    const wxString text = plat::gui::ToWx(plat::LoadString(title));
    m_listComputers->InsertColumn(column++, text, wxLIST_FORMAT_LEFT, plat::gui::ColumnWidth(m_listComputers, 100, text));
  }
  return true;
}

void CWizNtList::OnSearch() {
  if (!m_progress) return;
  m_progress->SetValue(0);
  // The dispatcher is created once and reused by every search.
  if (!m_dispatcher) m_dispatcher = std::make_unique<plat::gui::WxUiDispatcher>();
  // The worker only posts: the page can wait for it without waiting on itself.
  m_threads.emplace_back([this, alive = m_pWindowAlive, dispatcher = m_dispatcher.get(), gauge = m_progress] {
    SearchComputers();
    dispatcher->Post([alive, gauge] {
      if (*alive) gauge->SetValue(0);
    });
  });
}

void CWizNtList::JoinSearches() {
  // A thread that is no longer joinable is skipped, and the list is emptied afterwards.
  for (std::thread& t : m_threads)
    if (t.joinable()) t.join();
  m_threads.clear();
}

void CWizNtList::OnDestroyWindow() {
  // The flag is cleared before the join, so resets posted after this point leave the destroyed
  // gauge untouched.
  if (m_pWindowAlive) *m_pWindowAlive = false;
  JoinSearches();
  m_progress = nullptr;
  m_listComputers = nullptr;
}

// ---- CWizNtSheet ----

CWizNtSheet::CWizNtSheet(unsigned captionId, wxWindow* parent, unsigned startPage)
    : plat::gui::WizardSheet(captionId, parent, startPage) {
  // Both pages take the sheet's caption as their title and are added welcome first, then the list.
  SetPropertiesTitle(true);
  const std::string caption = GetCaption();
  m_pgWelcome.SetTitle(caption);
  m_pgList.SetTitle(caption);
  AddPage(&m_pgWelcome);
  AddPage(&m_pgList);
}

int RunNtConsoleWizard(wxWindow* parent, const std::string& serverProfile, const std::string& inputFolder) {
  // The sheet starts at page 0, and the caller gets DoModal's result.
  CWizNtSheet sheet(IDS_NT_CONSOLE_CAPTION, parent, 0);
  sheet.AddSearchNodes(serverProfile, inputFolder);
  return sheet.DoModal();
}
