/*
 * Builds and runs the start-copy dialog for a transfer profile. RunModal stores the server count
 * and profile, and ShowDialog makes a wxDialog on the stack, kept in m_window only while it is
 * shown, builds its controls and fills them through OnInitDialog and LoadFromProfile. Member
 * fields mirror the controls: DoDataExchange copies them in either direction and, when saving,
 * writes the thread count and stop-on-error switch back to the profile. A checkbox shows or hides
 * the details panel, resizing the dialog by a height measured once. OK validates the fields and
 * asks for a start time when one is needed but not yet chosen.
 */
#include "transfer/start_copy_dlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/dialog_texts.h"
#include "platform/gui/char_filter.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/message_box.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "profiles/config_dest.h"
#include "profiles/config_page_window.h"
#include "profiles/settings_page_window.h"
#include "profiles/page_generic_config.h"
#include "resources/resource_ids.h"
#include "transfer/page_skd_base.h"
#include "transfer/start_time.h"

namespace {
// Entries of theApp.m_aIcons shown beside the dialog's text, chosen in LoadFromProfile.
constexpr int kIconConnect = 8;
constexpr int kIconReceive = 9;
constexpr int kIconSend = 11;
// Spacing between controls in pixels; OK and Cancel sit half of it apart.
constexpr int kGap = 7;

// The texts of the controls this class builds; a subclass's template shares them.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_START_COPY, control)); }

template <class T>
T* Find(wxWindow* w, int id) {
  return static_cast<T*>(w->FindWindow(id));
}
}  // namespace

// Uses the dialog's own template id; a subclass passes its own.
CStartCopyDlg::CStartCopyDlg(wxWindow* parent) : CStartCopyDlg(IDD, parent) {}

CStartCopyDlg::CStartCopyDlg(UINT templateId, wxWindow* parent) : m_pParent(parent), m_nTemplateId(templateId) {}

CStartCopyDlg::~CStartCopyDlg() = default;

BOOL CStartCopyDlg::RunModal(int serverCount, CConfigDest* profile) {
  // Nothing is shown without servers or a profile.
  if (serverCount == 0 || profile == nullptr) return FALSE;
  m_nServerCount = serverCount;
  m_pProfile = profile;
  return ShowDialog();
}

BOOL CStartCopyDlg::ShowDialog() {
  wxDialog dialog(m_pParent, wxID_ANY, Caption());
  plat::gui::ApplyDialogFont(&dialog);
  m_window = &dialog;
  BuildWindow(dialog);
  OnInitDialog();
  dialog.CentreOnParent();
  const int result = dialog.ShowModal();
  m_window = nullptr;
  // Any result but Cancel counts as accepted.
  return result == wxID_CANCEL ? FALSE : TRUE;
}

void CStartCopyDlg::BuildWindow(wxDialog& dialog) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* upper = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  // The icon's box keeps a fixed 32x32 size, whether or not an icon is set.
  head->Add(new wxStaticBitmap(&dialog, IDC_START_ICON, wxNullBitmap, wxDefaultPosition, wxSize(32, 32)), 0,
            wxRIGHT, 2 * kGap);
  head->Add(new wxStaticText(&dialog, IDC_TEXT, wxString()), 1, wxALIGN_CENTER_VERTICAL);
  left->Add(head, 0, wxEXPAND | wxBOTTOM, kGap);
  left->Add(new wxCheckBox(&dialog, IDC_EXIT_WHEN_DONE, ExitLabel()), 0, wxBOTTOM, kGap);
  left->Add(new wxCheckBox(&dialog, IDC_START_DETAILS, Text(IDC_START_DETAILS)), 0);
  upper->Add(left, 1, wxEXPAND | wxRIGHT, 2 * kGap);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto* ok = new wxButton(&dialog, wxID_OK, Text(IDOK));
  ok->SetDefault();
  buttons->Add(ok, 0, wxEXPAND | wxBOTTOM, kGap / 2);
  buttons->Add(new wxButton(&dialog, wxID_CANCEL, Text(IDCANCEL)), 0, wxEXPAND);
  upper->Add(buttons, 0);
  top->Add(upper, 0, wxEXPAND | wxALL, kGap);

  // Everything under the details checkbox sits on this panel, so ShowDetails hides it as one and
  // its events are bound on the panel.
  auto* details = new wxPanel(&dialog, IDC_START_DETAILS_PANEL);
  auto* inner = new wxBoxSizer(wxVERTICAL);
  auto* when = new wxStaticBoxSizer(wxVERTICAL, details, Text(IDT_WHEN_GROUP));
  when->Add(new wxRadioButton(details, IDC_AT_ONCE, Text(IDC_AT_ONCE), wxDefaultPosition, wxDefaultSize,
                              wxRB_GROUP),
            0, wxALL, 4);
  auto* atTime = new wxBoxSizer(wxHORIZONTAL);
  atTime->Add(new wxRadioButton(details, IDC_AT_TIME, Text(IDC_AT_TIME)), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  atTime->Add(new wxButton(details, IDC_CHOOSE_TIME, Text(IDC_CHOOSE_TIME)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
              kGap);
  // Room for a whole "yyyy/mm/dd hh:mm" in the dialog's font.
  auto* timeText = new wxStaticText(details, IDC_TIME_TEXT, wxString());
  // Sized for the longest time up front, so setting the label later does not move its neighbours.
  timeText->SetMinSize(wxSize(details->GetTextExtent("0000/00/00 00:00").x + details->FromDIP(8), -1));
  atTime->Add(timeText, 0, wxALIGN_CENTER_VERTICAL);
  when->Add(atTime, 0, wxALL, 4);
  inner->Add(when, 0, wxEXPAND | wxBOTTOM, kGap);
  AddSettingsGroup(details, inner);
  details->SetSizer(inner);
  top->Add(details, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  // The dialog is fitted with the details shown; OnInitDialog measures the panel's height from
  // this layout.
  dialog.SetSizerAndFit(top);

  // Bound on the button itself without Skip, so the dialog closes only when OnOK calls EndModal.
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
  dialog.Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
    if (e.GetId() != IDC_START_DETAILS) return e.Skip();
    m_bDetailsShown = e.IsChecked() ? TRUE : FALSE;
    ShowDetails(m_bDetailsShown);
  });
  details->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) {
    // The two radio buttons form one group; any id but IDC_AT_TIME counts as at once.
    m_bRunAtTime = e.GetId() == IDC_AT_TIME ? TRUE : FALSE;
    EnableStartTime(m_bRunAtTime);
  });
  details->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    if (e.GetId() == IDC_CHOOSE_TIME) OnChooseTime();
    else if (e.GetId() == IDC_PROFILE_SETTINGS) OnProfileSettings();
    else e.Skip();
  });
}

wxString CStartCopyDlg::Caption() const { return Text(IDT_CAPTION); }
wxString CStartCopyDlg::ExitLabel() const { return Text(IDC_EXIT_WHEN_DONE); }

void CStartCopyDlg::AddSettingsGroup(wxWindow* details, wxSizer* inner) {
  auto* transfer = new wxStaticBoxSizer(wxVERTICAL, details, Text(IDT_TRANSFER_GROUP));
  auto* threads = new wxBoxSizer(wxHORIZONTAL);
  threads->Add(new wxStaticText(details, wxID_ANY, Text(IDT_THREADS_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  // The thread field takes digits only; its range is checked on save.
  threads->Add(new wxTextCtrl(details, IDC_START_THREADS, wxString(), wxDefaultPosition, wxSize(80, -1), 0,
                              plat::gui::CharFilter(wxFILTER_DIGITS)),
               0, wxALIGN_CENTER_VERTICAL);
  transfer->Add(threads, 0, wxALL, 4);
  auto* stopRow = new wxBoxSizer(wxHORIZONTAL);
  stopRow->Add(new wxCheckBox(details, IDC_START_STOP_ON_ERROR, Text(IDC_START_STOP_ON_ERROR)), 1,
               wxALIGN_CENTER_VERTICAL);
  stopRow->Add(new wxButton(details, IDC_PROFILE_SETTINGS, Text(IDC_PROFILE_SETTINGS)), 0, wxLEFT, kGap);
  transfer->Add(stopRow, 0, wxEXPAND | wxALL, 4);
  inner->Add(transfer, 0, wxEXPAND);
}

void CStartCopyDlg::OnInitDialog() {
  wxDialog& dialog = *m_window;
  DoDataExchange(false);
  if (m_cyDetails == 0) {
    const wxWindow* box = dialog.FindWindow(IDC_START_DETAILS);
    // Measured once, with the panel shown: the client height below the details checkbox less one
    // gap. Client height 300 and checkbox bottom 120 give 300 - 120 - 7 = 173.
    m_cyDetails = dialog.GetClientSize().GetHeight() - (box->GetPosition().y + box->GetSize().GetHeight()) - kGap;
  }
  ShowDetails(m_bDetailsShown);
  // The time is blank until one is chosen here.
  Find<wxStaticText>(&dialog, IDC_TIME_TEXT)->SetLabel(wxString());
  LoadFromProfile();
  Find<wxRadioButton>(&dialog, m_bRunAtTime ? IDC_AT_TIME : IDC_AT_ONCE)->SetValue(true);
  EnableStartTime(m_bRunAtTime);
}

void CStartCopyDlg::ShowDetails(BOOL shown) {
  if (!m_window) return;
  wxWindow* details = m_window->FindWindow(IDC_START_DETAILS_PANEL);
  // Nothing happens when the panel is already in that state, so the height is never added or taken
  // twice.
  if (details->IsShown() == (shown != FALSE)) return;
  details->Show(shown != FALSE);
  const wxRect r = m_window->GetRect();
  // Position and width stay; only the height changes by m_cyDetails.
  m_window->SetSize(r.x, r.y, r.width, r.height + (shown ? m_cyDetails : -m_cyDetails));
  m_window->Layout();
}

void CStartCopyDlg::EnableStartTime(BOOL enable) {
  if (!m_window) return;
  m_window->FindWindow(IDC_CHOOSE_TIME)->Enable(enable != FALSE);
  // The time text is hidden rather than greyed.
  m_window->FindWindow(IDC_TIME_TEXT)->Show(enable != FALSE);
}

void CStartCopyDlg::LoadFromProfile() {
  if (!m_pProfile) return;
  const std::int64_t servers = m_nServerCount;
  // A profile with no items only connects; otherwise a nonzero direction means sending.
  if (m_pProfile->GetItemCount() == 0) {
    m_strText = plat::FormatMessage(plat::LoadString(IDS_CONNECT_ONLY), {servers});
    m_nIconEntry = kIconConnect;
  } else {
    const bool sends = m_pProfile->GetDirection() != 0;
    m_strText = plat::FormatMessage(plat::LoadString(sends ? IDS_SEND : IDS_RECEIVE), {servers});
    m_nIconEntry = sends ? kIconSend : kIconReceive;
  }
  m_nThreads = m_pProfile->GetThreadCount();
  // The profile keeps the opposite sense: continue on error.
  m_bStopOnError = m_pProfile->ContinueOnError() ? FALSE : TRUE;
  DoDataExchange(false);
}

bool CStartCopyDlg::DoDataExchange(bool save) {
  if (!m_window) return true;
  wxDialog& dialog = *m_window;
  auto* threads = Find<wxTextCtrl>(&dialog, IDC_START_THREADS);
  auto* stop = Find<wxCheckBox>(&dialog, IDC_START_STOP_ON_ERROR);
  auto* exitBox = Find<wxCheckBox>(&dialog, IDC_EXIT_WHEN_DONE);
  // Loading pushes the fields into the controls and always succeeds.
  if (!save) {
    // The icon is set only for an entry in range whose icon is valid; otherwise the control keeps
    // what it had.
    if (m_nIconEntry >= 0 && m_nIconEntry < kAppIconCount && theApp.m_aIcons[m_nIconEntry].hIcon.IsOk())
      Find<wxStaticBitmap>(&dialog, IDC_START_ICON)->SetIcon(theApp.m_aIcons[m_nIconEntry].hIcon);
    Find<wxStaticText>(&dialog, IDC_TEXT)->SetLabel(plat::gui::ToWx(m_strText));
    threads->ChangeValue(wxString::Format("%d", m_nThreads));
    stop->SetValue(m_bStopOnError != FALSE);
    exitBox->SetValue(m_bExitWhenDone != FALSE);
    dialog.Layout();
    return true;
  }
  const std::optional<int> count = CPageGenericConfig::ParseThreadCount(threads->GetValue().ToStdString());
  // An unacceptable count shows the range message and puts the cursor in the field; no field or
  // profile value changes.
  if (!count) {
    plat::gui::MessageBox(&dialog, CPageGenericConfig::RangeMessage(),
                          plat::gui::FromWx(dialog.GetTitle()).value_or(std::string()), MB_OK | MB_ICONERROR);
    threads->SetFocus();
    threads->SelectAll();
    return false;
  }
  m_nThreads = *count;
  m_bStopOnError = stop->GetValue() ? TRUE : FALSE;
  m_bExitWhenDone = exitBox->GetValue() ? TRUE : FALSE;
  // Only the thread count and the error switch go to the profile; exit-when-done stays in the
  // dialog.
  if (m_pProfile) {
    m_pProfile->SetThreadCount(m_nThreads);
    m_pProfile->SetContinueOnError(!m_bStopOnError);
  }
  return true;
}

void CStartCopyDlg::OnOK() {
  if (!DoDataExchange(true)) return;
  // "At a time" without a time chosen in this dialog would start with whatever time the caller
  // held: the time is asked for instead, and the dialog stays when none is chosen.
  if (m_bRunAtTime && !m_bTimeChosen && !OnChooseTime()) return;
  m_window->EndModal(wxID_OK);
}

bool CStartCopyDlg::OnChooseTime() {
  // The schedule page is made on first use and reused on later choices.
  if (!m_pPageSkd) m_pPageSkd = std::make_unique<CPageSkdBase>();
  plat::gui::PropertySheet sheet(IDS_TRANSFER_CAPTION, m_window);
  sheet.SetPropertiesTitle();
  sheet.AddPage(m_pPageSkd.get());
  if (sheet.DoModal() == IDCANCEL) return false;
  const std::time_t chosen = m_pPageSkd->GetStartTime();
  // The caller's time is written only when it gave a place for it.
  if (m_pStartTime) *m_pStartTime = chosen;
  m_bTimeChosen = true;
  if (m_window) {
    auto* text = Find<wxStaticText>(m_window, IDC_TIME_TEXT);
    text->SetLabel(start_time::FormatLocal(chosen, "%Y/%m/%d %H:%M"));
    // The dialog widens where the time would run past its edge.
    text->SetMinSize(wxSize(std::max(text->GetMinSize().x, text->GetBestSize().x), -1));
    const int width = m_window->GetSizer()->ComputeFittingWindowSize(m_window).x;
    // The dialog widens to fit but never shrinks here.
    if (width > m_window->GetSize().x) m_window->SetSize(width, m_window->GetSize().y);
    m_window->Layout();
  }
  return true;
}

void CStartCopyDlg::OnProfileSettings() {
  if (!m_pProfile) return;
  DoDataExchange(true);  // the profile holds the dialog's number and switch; a refusal goes on
  plat::gui::PropertySheet sheet(IDS_TRANSFER_CAPTION, m_window);
  sheet.SetPropertiesTitle();
  sheet.AddPage(&PageOf(*m_pProfile));
  AddSettingsPages(sheet, *m_pProfile);
  // After a change in the sheet the dialog reloads from the profile, refreshing text, icon, count
  // and switch.
  if (sheet.DoModal() != IDCANCEL) LoadFromProfile();
}
