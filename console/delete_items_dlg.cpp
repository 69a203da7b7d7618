/*
 * Builds the confirmation dialog anew on each DoModal call: an icon, heading and note beside the
 * OK and Cancel buttons, then a read-only name field and a list. OnInitDialog then keeps the field
 * for one name, shrinking the dialog by the list's height, or the list for several names. The
 * dialog lives on DoModal's stack, so m_window and m_listBox point to it only during that call.
 */
#include "console/delete_items_dlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/wx_text.h"
#include "resources/resource_ids.h"

namespace {
const wxSize kSizeDu(239, 127);
constexpr int kListHeightDu = 52;
constexpr int kGap = 7;

wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_DELETE_ITEMS, control)); }

// Icon 1015, an entry of the application's icon table (shared, never destroyed here).
wxBitmap DeleteIcon() {
  // Copies the IDI_DOCUMENT icon into a bitmap when its table entry is loaded; otherwise the stock
  // 32x32 warning bitmap is used.
  for (int i = 0; i < kAppIconCount; ++i) {
    if (kAppIconIds[i] == IDI_DOCUMENT && theApp.m_aIcons[i].hIcon.IsOk()) {
      wxBitmap icon;
      icon.CopyFromIcon(theApp.m_aIcons[i].hIcon);
      return icon;
    }
  }
  return wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX, wxSize(32, 32));
}
}  // namespace

// A note that cannot be converted to CP932 becomes an empty string instead of failing
// construction.
CDeleteItemsDlg::CDeleteItemsDlg(wxWindow* parent)
    : m_parent(parent),
      m_strNote(plat::cp932::FromUtf8(plat::DialogText(IDD_DELETE_ITEMS, IDC_DELETE_NOTE)).value_or(std::string())) {}

CDeleteItemsDlg::~CDeleteItemsDlg() = default;

void CDeleteItemsDlg::AddName(const std::string& name) { m_names.push_back(name); }

int CDeleteItemsDlg::DoModal() {
  if (m_names.empty()) return IDCANCEL;
  wxDialog dialog(m_parent, wxID_ANY, Text(IDT_CAPTION));
  plat::gui::ApplyDialogFont(&dialog);
  m_window = &dialog;

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(new wxStaticBitmap(&dialog, wxID_ANY, DeleteIcon()), 0, wxRIGHT, 2 * kGap);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(new wxStaticText(&dialog, wxID_ANY, Text(IDT_HEADING)), 0, wxBOTTOM, kGap);
  texts->Add(new wxStaticText(&dialog, IDC_DELETE_NOTE, plat::gui::ToWx(m_strNote)), 0, wxEXPAND);
  head->Add(texts, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto* ok = new wxButton(&dialog, wxID_OK, Text(IDOK));
  ok->SetDefault();
  buttons->Add(ok, 0, wxEXPAND | wxBOTTOM, kGap / 2);
  buttons->Add(new wxButton(&dialog, wxID_CANCEL, Text(IDCANCEL)), 0, wxEXPAND);
  head->Add(buttons, 0, wxLEFT, kGap);
  top->Add(head, 0, wxEXPAND | wxALL, kGap);
  top->Add(new wxStaticText(&dialog, wxID_ANY, Text(IDT_NAME_LABEL)), 0, wxLEFT | wxRIGHT, kGap);
  top->Add(new wxTextCtrl(&dialog, IDC_DELETE_NAME, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY), 0,
           wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kGap);
  // The list's height is kListHeightDu dialog units in pixels for the dialog's font; a width of -1
  // leaves the width to the sizer.
  m_listBox = new wxListBox(&dialog, IDC_DELETE_LIST, wxDefaultPosition,
                            wxSize(-1, dialog.ConvertDialogToPixels(wxSize(0, kListHeightDu)).y));
  // Any selection is cleared at once, so the list only displays the names.
  m_listBox->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { m_listBox->SetSelection(wxNOT_FOUND); });
  top->Add(m_listBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  dialog.SetSizer(top);
  // The size starts at kSizeDu dialog units and grows to the best size if the contents need more,
  // never below the start.
  wxSize size = dialog.ConvertDialogToPixels(kSizeDu);
  size.IncTo(dialog.GetBestSize());
  dialog.SetSize(size);
  dialog.Layout();

  // Runs after the layout, so the list's measured height is known before the list is hidden.
  OnInitDialog();
  dialog.CentreOnParent();
  int result = dialog.ShowModal();
  m_window = nullptr;
  m_listBox = nullptr;
  // Every close except OK, such as Cancel, Esc or the close box, gives IDCANCEL.
  return result == wxID_OK ? IDOK : IDCANCEL;
}

void CDeleteItemsDlg::OnInitDialog() {
  wxDialog& dialog = *m_window;
  wxWindow* edit = dialog.FindWindow(IDC_DELETE_NAME);
  // With one name, the dialog loses exactly the list's height: a 90-pixel list on a 300-pixel
  // dialog leaves 210 pixels.
  if (m_names.size() == 1) {
    m_strName = m_names.front();
    edit->Show();
    int listHeight = m_listBox->GetSize().y;
    m_listBox->Hide();
    wxRect r = dialog.GetRect();
    dialog.SetSize(r.x, r.y, r.width, r.height - listHeight);
    dialog.Layout();
    dialog.Refresh();
  } else {
    edit->Hide();
    m_listBox->Show();
    for (const std::string& name : m_names) m_listBox->Append(plat::gui::ToWx(name));
    dialog.Layout();
  }
  // With several names the field is hidden but still receives m_strName, which keeps whatever
  // value it held before.
  static_cast<wxTextCtrl*>(edit)->ChangeValue(plat::gui::ToWx(m_strName));
  dialog.FindWindow(IDC_DELETE_NOTE)->SetLabel(plat::gui::ToWx(m_strNote));
}
