/*
 * Builds and runs the start-time page: hour and minute edits, a today/tomorrow/date radio group
 * with year, month and day edits, and a clock label that a one-second timer refreshes. m_time
 * holds the chosen start. The constructor sets it to now, OnInitDialog fills hour and minute from
 * it, and each Select method resets it and rewrites the date edits. DoDataExchange with save
 * parses the five edits through start_time::MakeStartTime. On success it keeps that time, stops
 * the clock and remembers the checked day button for the next OnInitDialog.
 */
#include "transfer/page_skd_base.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "console/console_app.h"
#include "platform/dialog_texts.h"
#include "platform/gui/char_filter.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kTabIconEntry = 23;

wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_SCHEDULE_PAGE, control)); }
}  // namespace

// m_time starts as the current time so OnInitDialog has an hour and minute to put in the edits.
CPageSkdBase::CPageSkdBase() : PropertyPage(IDD), m_time(std::time(nullptr)) {
  SetTitle(plat::LoadString(IDS_SCHEDULE_PAGE_TITLE));
  SetTabIcon(&theApp.m_imlSmall, theApp.SmallImagePos(kTabIconEntry));
}

// The timer is owned here, so it is stopped before the page goes.
CPageSkdBase::~CPageSkdBase() { StopClock(); }

void CPageSkdBase::CreateControls(wxWindow* parent) {
  // Makes a digits-only edit of the given pixel width; the filter rejects any other character as
  // it is typed.
  auto number = [parent](int id, int width) {
    return new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(width, -1), 0,
                          plat::gui::CharFilter(wxFILTER_DIGITS));
  };
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* timeBox = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDT_RUN_TIME_GROUP));
  auto* timeRow = new wxBoxSizer(wxHORIZONTAL);
  timeRow->Add(number(IDC_HOUR, 50), 0, wxALIGN_CENTER_VERTICAL);
  timeRow->Add(new wxStaticText(parent, wxID_ANY, Text(IDT_HOUR_UNIT)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  timeRow->Add(number(IDC_MINUTE, 50), 0, wxALIGN_CENTER_VERTICAL);
  timeRow->Add(new wxStaticText(parent, wxID_ANY, Text(IDT_MINUTE_UNIT)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  timeRow->AddStretchSpacer();
  timeRow->Add(new wxStaticText(parent, wxID_ANY, Text(IDT_CLOCK_LABEL)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  // UpdateClock finds this label by its id and overwrites the placeholder text, first from
  // OnInitDialog.
  timeRow->Add(new wxStaticText(parent, IDC_CLOCK, "00:00:00"), 0, wxALIGN_CENTER_VERTICAL);
  timeBox->Add(timeRow, 0, wxEXPAND | wxALL, 4);
  top->Add(timeBox, 0, wxEXPAND | wxALL, 6);

  auto* dayBox = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDT_RUN_DAY_GROUP));
  // wxRB_GROUP on the first button starts the group, so today, tomorrow and date exclude one
  // another.
  dayBox->Add(new wxRadioButton(parent, IDC_TODAY, Text(IDC_TODAY), wxDefaultPosition, wxDefaultSize, wxRB_GROUP), 0,
              wxALL, 4);
  dayBox->Add(new wxRadioButton(parent, IDC_TOMORROW, Text(IDC_TOMORROW)), 0, wxALL, 4);
  auto* dateRow = new wxBoxSizer(wxHORIZONTAL);
  dateRow->Add(new wxRadioButton(parent, IDC_DATE, Text(IDC_DATE)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  dateRow->Add(number(IDC_YEAR, 64), 0, wxALIGN_CENTER_VERTICAL);
  dateRow->Add(new wxStaticText(parent, wxID_ANY, Text(IDT_YEAR_UNIT)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  dateRow->Add(number(IDC_MONTH, 44), 0, wxALIGN_CENTER_VERTICAL);
  dateRow->Add(new wxStaticText(parent, wxID_ANY, Text(IDT_MONTH_UNIT)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  dateRow->Add(number(IDC_DAY, 44), 0, wxALIGN_CENTER_VERTICAL);
  dateRow->Add(new wxStaticText(parent, wxID_ANY, Text(IDT_DAY_UNIT)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  dayBox->Add(dateRow, 0, wxALL, 4);
  top->Add(dayBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  top->Add(new wxStaticText(parent, wxID_ANY, Text(IDT_NOTE)),
           0, wxALL, 8);
  parent->SetSizer(top);

  // One handler on the parent serves all three radio buttons, told apart by id; radio events with
  // other ids do nothing.
  parent->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) {
    if (e.GetId() == IDC_TODAY) SelectToday();
    else if (e.GetId() == IDC_TOMORROW) SelectTomorrow();
    else if (e.GetId() == IDC_DATE) SelectDate();
  });
}

bool CPageSkdBase::OnInitDialog() {
  // This must come before the ChangeValue calls below, or the hour and minute just written would
  // be blanked.
  PropertyPage::OnInitDialog();  // the exchange empties the five edits
  UpdateClock();
  wxWindow* w = GetWindow();
  static_cast<wxTextCtrl*>(w->FindWindow(IDC_HOUR))->ChangeValue(start_time::FormatLocal(m_time, "%H"));
  static_cast<wxTextCtrl*>(w->FindWindow(IDC_MINUTE))->ChangeValue(start_time::FormatLocal(m_time, "%M"));
  // The timer posts to the page's window under id kClockTimer, and the Bind with that id routes
  // only its ticks to UpdateClock.
  m_timer = std::make_unique<wxTimer>(w, kClockTimer);
  w->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { UpdateClock(); }, kClockTimer);
  m_timer->Start(1000);
  // m_nClockTimer holds the running timer's id and is 0 once StopClock has run.
  m_nClockTimer = kClockTimer;
  // m_nDayChoice is IDC_TODAY until a successful save records another button, so a reopened page
  // restores the last choice; the matching Select call then fills the date edits.
  static_cast<wxRadioButton*>(w->FindWindow(m_nDayChoice))->SetValue(true);
  if (m_nDayChoice == IDC_TOMORROW) {
    SelectTomorrow();
  } else if (m_nDayChoice == IDC_DATE) {
    SelectDate();
  } else {
    SelectToday();
  }
  return true;
}

void CPageSkdBase::UpdateClock() {
  // After the window is gone GetWindow gives null and the tick does nothing.
  if (wxWindow* w = GetWindow()) w->FindWindow(IDC_CLOCK)->SetLabel(start_time::FormatLocal(Now(), "%H:%M:%S"));
}

// Year is written plain and month and day with two digits (month 3 shows as "03"); ChangeValue
// sends no text-change event.
void CPageSkdBase::ShowDate(const start_time::Fields& date, bool editable) {
  wxWindow* w = GetWindow();
  if (!w) return;
  const int ids[] = {IDC_YEAR, IDC_MONTH, IDC_DAY};
  const int values[] = {date.year, date.month, date.day};
  for (int i = 0; i < 3; ++i) {
    auto* edit = static_cast<wxTextCtrl*>(w->FindWindow(ids[i]));
    edit->ChangeValue(wxString::Format(i == 0 ? "%d" : "%02d", values[i]));
    edit->SetEditable(editable);
  }
}

// Today always restarts from the current time, and its date is shown read-only.
void CPageSkdBase::SelectToday() {
  m_time = Now();
  ShowDate(start_time::Today(m_time), false);
}

void CPageSkdBase::SelectTomorrow() {
  const std::time_t now = Now();
  // Tomorrow is always recomputed from now, not from m_time, so repeated clicks never move it
  // further.
  const start_time::Fields tomorrow = start_time::Tomorrow(now);
  // Tomorrow at the current clock time; a clock time that tomorrow skips: 24 hours on.
  const start_time::Result r = start_time::MakeStartTime(tomorrow);
  // A messageId of 0 means MakeStartTime accepted the fields.
  m_time = r.messageId == 0 ? r.time : now + 86400;
  ShowDate(tomorrow, false);
}

// Only the date edits become editable; m_time keeps its value until a save parses the edits.
void CPageSkdBase::SelectDate() { ShowDate(start_time::Today(m_time), true); }

bool CPageSkdBase::DoDataExchange(bool save) {
  wxWindow* w = GetWindow();
  const int ids[] = {IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_HOUR, IDC_MINUTE};
  // Loading only empties the five edits; OnInitDialog fills them afterwards.
  if (!save) {
    for (int id : ids) static_cast<wxTextCtrl*>(w->FindWindow(id))->ChangeValue(wxString());
    return true;
  }
  int values[5];
  for (int i = 0; i < 5; ++i) {
    values[i] = start_time::ParseNumber(static_cast<wxTextCtrl*>(w->FindWindow(ids[i]))->GetValue().ToStdString());
  }
  const start_time::Fields fields{values[0], values[1], values[2], values[3], values[4]};
  const start_time::Result r = start_time::MakeStartTime(fields);
  // On a rejected field the message named by r.messageId is shown, focus moves to that field's
  // edit (hour for any field not listed), and false is returned with m_time unchanged.
  if (r.messageId != 0) {
    plat::gui::MessageBox(w, plat::LoadString(r.messageId), GetTitle(), MB_OK | MB_ICONERROR);
    int focus = IDC_HOUR;
    switch (r.field) {
      case start_time::Field::Year: focus = IDC_YEAR; break;
      case start_time::Field::Month: focus = IDC_MONTH; break;
      case start_time::Field::Day: focus = IDC_DAY; break;
      case start_time::Field::Minute: focus = IDC_MINUTE; break;
      default: break;
    }
    w->FindWindow(focus)->SetFocus();
    return false;
  }
  m_time = r.time;
  // A saved time stops the clock ticking on the page.
  StopClock();
  // Only one button of the group is checked, so the loop records exactly that one.
  for (int id : {IDC_TODAY, IDC_TOMORROW, IDC_DATE}) {
    if (static_cast<wxRadioButton*>(w->FindWindow(id))->GetValue()) m_nDayChoice = id;
  }
  return true;
}

// This can run more than once (save, window destroy, destructor); without a timer it only clears
// the id.
void CPageSkdBase::StopClock() {
  if (m_timer) m_timer->Stop();
  m_timer.reset();
  m_nClockTimer = 0;
}

// The timer's owner window is going away, so it is stopped here.
void CPageSkdBase::OnDestroyWindow() { StopClock(); }
