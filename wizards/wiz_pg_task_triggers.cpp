/*
 * Builds the four trigger pages of the scheduling wizard (daily, weekly, monthly and once) on the
 * common base CWizPgTaskTrigger. The base owns two date/time boxes, m_dtBegin and m_dtStart, and
 * their texts m_strDate and m_strTime. Each page's DoDataExchange calls ExchangeDateTime first and
 * then handles its own controls. On Next the base saves the page, checks IsComplete and calls the
 * page's MakeTrigger to fill the sheet's m_trigger and m_strSummary, then moves to the account
 * page; Back always goes to the main page. The once page also refuses a start time that has
 * already passed, both at Next and, through RefusePassedStart, again at Finish.
 */
#include "wizards/wiz_pg_task_triggers.h"

#include <ctime>
#include <utility>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/gui/message_box.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "wizards/task_page_layout.h"
#include "wizards/task_utils.h"
#include "wizards/wiz_sht_task.h"

namespace {
// Spacing unit for sizer borders, halved between the rows of a group.
constexpr int kGap = 8;

// Day bits in the order of the week page's boxes and of the summaries: Monday to Sunday.
constexpr WORD kMondayFirst[7] = {TASK_MONDAY, TASK_TUESDAY, TASK_WEDNESDAY, TASK_THURSDAY,
                                  TASK_FRIDAY, TASK_SATURDAY, TASK_SUNDAY};

// Dialog texts are UTF-8 and are converted explicitly.
wxString Text(int dialog, int control) { return wxString::FromUTF8(plat::DialogText(dialog, control)); }

// A label (a text of dialog) followed by a control's sizer on one line.
void AddLabelled(wxWindow* parent, wxBoxSizer* column, int dialog, int label, wxSizer* control) {
  // The label sits left of the control with a gap, and the row gets a gap below it.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, Text(dialog, label)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  row->Add(control, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxBOTTOM, kGap);
}

// Radio button id of dialog, with its text.
wxRadioButton* Radio(wxWindow* parent, int dialog, int id, long style = 0) {
  return new wxRadioButton(parent, id, Text(dialog, id), wxDefaultPosition, wxDefaultSize, style);
}

// A missing page, or an id that is not a check box, reads as unchecked.
bool IsChecked(wxWindow* page, int id) {
  auto* box = page ? dynamic_cast<wxCheckBox*>(page->FindWindow(id)) : nullptr;
  return box && box->GetValue();
}

// Does nothing when the page or the box is missing.
void SetChecked(wxWindow* page, int id, bool on) {
  if (auto* box = page ? dynamic_cast<wxCheckBox*>(page->FindWindow(id)) : nullptr) box->SetValue(on);
}

void EnableControl(wxWindow* page, int id, bool on) {
  if (wxWindow* w = page ? page->FindWindow(id) : nullptr) w->Enable(on);
}
}  // namespace

// ---- common ----
CWizPgTaskTrigger::CWizPgTaskTrigger(unsigned templateId, unsigned titleId, int heightDu)
    : CWizPgTaskPage(templateId, titleId, kTaskPageWidthDu, heightDu), m_strDate(TodayText()), m_strTime(NowTimeText()) {}

// Replaces the constructor's texts with a time offset by FirstStartMinutes() minutes. If that is 1
// and the clock reads 23:59:30 on the last day of a month, both the date and the time roll over
// into the next month.
bool CWizPgTaskTrigger::OnInitDialog() {
  // The pickers show the date and time the page was made (for a one-time run, the next minute).
  const std::time_t first = std::time(nullptr) + 60 * FirstStartMinutes();
  m_strDate = DateTextAt(first);
  m_strTime = TimeTextAt(first);
  return CWizPgTaskPage::OnInitDialog();
}

// The prompt text is looked up under the page's own template id, so one method serves all four
// pages.
wxBoxSizer* CWizPgTaskTrigger::BeginControls(wxWindow* parent) {
  wxBoxSizer* column = BeginTaskPage(parent);
  AddLabel(parent, column, plat::DialogText(static_cast<int>(GetTemplateId()), IDT_DATE_PROMPT));
  column->AddSpacer(kGap);
  return column;
}

// Loading sets both boxes. Saving skips a box without a control (the weekly and monthly pages have
// no date box), so m_strDate then keeps its init value.
bool CWizPgTaskTrigger::ExchangeDateTime(bool save) {
  if (!save) {
    m_dtBegin.SetText(m_strDate);
    m_dtStart.SetText(m_strTime);
    return true;
  }
  const std::pair<CDateTimeBox*, std::string*> fields[] = {{&m_dtBegin, &m_strDate}, {&m_dtStart, &m_strTime}};
  for (const auto& [box, member] : fields) {
    // A box whose text is not a valid date or time reports it, selects the text and fails the
    // save; the second box is not read.
    if (!box->Edit() || box->GetText(*member)) continue;
    plat::gui::MessageBox(GetWindow(), plat::LoadString(IDS_NO_SUCH_DATE), g_strAppTitle, MB_OK | MB_ICONERROR);
    box->Edit()->SetFocus();
    box->Edit()->SelectAll();
    return false;
  }
  return true;
}

// Derived pages with spin boxes call this first and then notify their own boxes.
void CWizPgTaskTrigger::OnDestroyWindow() {
  m_dtBegin.Destroyed();
  m_dtStart.Destroyed();
}

// Zero-initialised, so fields a trigger type does not use, and the rest of the union, start at
// zero. The Task Scheduler trigger structure expects cbTriggerSize to hold its own size.
TASK_TRIGGER CWizPgTaskTrigger::BeginTrigger() const {
  TASK_TRIGGER t{};
  ParseBeginDate(t, m_strDate);
  ParseStartTime(t, m_strTime);
  t.cbTriggerSize = sizeof(TASK_TRIGGER);
  return t;
}

// Writes straight into the sheet's trigger and summary, which the confirmation page shows and
// Finish registers.
long CWizPgTaskTrigger::OnWizardNext() {
  if (!UpdateData(true) || !m_pSheet || !IsComplete()) return plat::gui::kWizardStay;
  MakeTrigger(m_pSheet->m_trigger, m_pSheet->m_strSummary);
  return IDD_WIZ_TASK_ACCOUNT;
}

long CWizPgTaskTrigger::OnWizardBack() { return IDD_WIZ_TASK_MAIN; }

// ---- page 2: daily ----
CWizPgTaskDay::CWizPgTaskDay() : CWizPgTaskTrigger(IDD_WIZ_TASK_DAY, IDS_TASK_DAY_TITLE, 136) {}

// Begin date and start time, then three choices: every day, weekdays, or every N days with a spin
// box and a unit label.
void CWizPgTaskDay::CreateControls(wxWindow* parent) {
  wxBoxSizer* column = BeginControls(parent);
  AddLabelled(parent, column, IDD_WIZ_TASK_DAY, IDT_BEGIN_LABEL, m_dtBegin.Create(parent, IDC_DAY_BEGIN));
  AddLabelled(parent, column, IDD_WIZ_TASK_DAY, IDT_START_LABEL, m_dtStart.Create(parent, IDC_DAY_START));
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_DAY, IDT_RUN_LABEL));
  auto* daily = Radio(parent, IDD_WIZ_TASK_DAY, IDC_DAY_DAILY, wxRB_GROUP);
  auto* weekdays = Radio(parent, IDD_WIZ_TASK_DAY, IDC_DAY_WEEKDAYS);
  auto* interval = Radio(parent, IDD_WIZ_TASK_DAY, IDC_DAY_INTERVAL);
  column->Add(daily, 0, wxLEFT | wxBOTTOM, kGap / 2);
  column->Add(weekdays, 0, wxLEFT | wxBOTTOM, kGap / 2);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(interval, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  row->Add(m_interval.Create(parent, IDC_DAY_EDIT, IDC_DAY_SPIN), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  row->Add(new wxStaticText(parent, IDC_DAY_UNIT, Text(IDD_WIZ_TASK_DAY, IDC_DAY_UNIT)), 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxLEFT, kGap / 2);
  // The comma operator runs both: the choice is stored first, then the interval controls are
  // enabled or disabled.
  daily->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_nChoice = kEveryDay, OnDailyOrWeekdays(); });
  weekdays->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_nChoice = kWeekdays, OnDailyOrWeekdays(); });
  interval->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_nChoice = kInterval, OnInterval(); });
}

// Defaults to every day with an interval of 1; the interval box and its unit start disabled to
// match.
bool CWizPgTaskDay::OnInitDialog() {
  m_nChoice = kEveryDay;
  m_nInterval = 1;
  bool r = CWizPgTaskTrigger::OnInitDialog();
  OnDailyOrWeekdays();
  return r;
}

// ids lists the radios in the order the handlers assign kEveryDay, kWeekdays and kInterval, and
// m_nChoice indexes it directly.
bool CWizPgTaskDay::DoDataExchange(bool save) {
  wxWindow* page = GetWindow();
  if (!page) return true;
  if (!ExchangeDateTime(save)) return false;
  m_interval.Exchange(save, m_strInterval, m_nInterval);
  if (!save) {
    const int ids[3] = {IDC_DAY_DAILY, IDC_DAY_WEEKDAYS, IDC_DAY_INTERVAL};
    if (auto* radio = dynamic_cast<wxRadioButton*>(page->FindWindow(ids[m_nChoice]))) radio->SetValue(true);
  }
  return true;
}

void CWizPgTaskDay::OnDestroyWindow() {
  CWizPgTaskTrigger::OnDestroyWindow();
  m_interval.Destroyed();
}

void CWizPgTaskDay::OnDailyOrWeekdays() {
  m_interval.Enable(false);
  EnableControl(GetWindow(), IDC_DAY_UNIT, false);
}

void CWizPgTaskDay::OnInterval() {
  m_interval.Enable(true);
  EnableControl(GetWindow(), IDC_DAY_UNIT, true);
}

// Every choice has a usable value, so Next is always enabled here.
bool CWizPgTaskDay::OnSetActive() {
  CWizPgTaskTrigger::OnSetActive();
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return true;
}

// Weekdays become a weekly trigger every week with a fixed day mask. Otherwise it is a daily
// trigger: kInterval with m_nInterval 3 gives DaysInterval 3 and the "every N days" text formatted
// with 3, while kEveryDay ignores m_nInterval and uses 1.
void CWizPgTaskDay::MakeTrigger(TASK_TRIGGER& t, std::string& summary) const {
  t = BeginTrigger();
  summary = plat::FormatMessage(plat::LoadString(IDS_SCHEDULE_START_INTERVAL), {m_strDate, m_strTime});
  if (m_nChoice == kWeekdays) {
    t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
    t.Type.Weekly.WeeksInterval = 1;
    t.Type.Weekly.rgfDaysOfTheWeek = 0x3E;
    summary += plat::LoadString(IDS_EVERY_WEEKDAY);
    return;
  }
  const int n = m_nChoice == kInterval ? m_nInterval : 1;
  t.TriggerType = TASK_TIME_TRIGGER_DAILY;
  t.Type.Daily.DaysInterval = static_cast<WORD>(n);
  summary += n == 1 ? plat::LoadString(IDS_EVERY_DAY) : plat::FormatMessage(plat::LoadString(IDS_EVERY_N_DAYS), {std::int64_t{n}});
}

// ---- page 3: weekly ----
CWizPgTaskWeek::CWizPgTaskWeek() : CWizPgTaskTrigger(IDD_WIZ_TASK_WEEK, IDS_TASK_WEEK_TITLE, 139) {}

// Only a start time, with no date box, then a weeks interval and seven day boxes Monday first. The
// four-column grid lays them out as four and three.
void CWizPgTaskWeek::CreateControls(wxWindow* parent) {
  wxBoxSizer* column = BeginControls(parent);
  AddLabelled(parent, column, IDD_WIZ_TASK_WEEK, IDT_START_LABEL, m_dtStart.Create(parent, IDC_WEEK_START));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, Text(IDD_WIZ_TASK_WEEK, IDT_INTERVAL_LABEL)), 0,
           wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  row->Add(m_interval.Create(parent, IDC_WEEK_EDIT, IDC_WEEK_SPIN), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  row->Add(new wxStaticText(parent, wxID_ANY, Text(IDD_WIZ_TASK_WEEK, IDT_INTERVAL_UNIT)), 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxBOTTOM, kGap);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_WEEK, IDT_DAYS_LABEL));
  auto* grid = new wxGridSizer(4, kGap / 2, kGap);
  for (int i = 0; i < 7; ++i) {
    const int id = IDC_WEEK_MONDAY + i;
    auto* box = new wxCheckBox(parent, id, Text(IDD_WIZ_TASK_WEEK, id));
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateWizardButtons(); });
    grid->Add(box);
  }
  column->Add(grid, 0, wxLEFT, kGap / 2);
}

// No day is set, so Next stays disabled until a box is checked.
bool CWizPgTaskWeek::OnInitDialog() {
  m_nInterval = 1;
  m_wDays = 0;
  return CWizPgTaskTrigger::OnInitDialog();
}

// Box i maps to kMondayFirst[i]: on save each day's bit is set or cleared from its box, and on
// load each box mirrors its bit.
bool CWizPgTaskWeek::DoDataExchange(bool save) {
  wxWindow* page = GetWindow();
  if (!page) return true;
  if (!ExchangeDateTime(save)) return false;  // no date box: the date stays the day the page was made
  m_interval.Exchange(save, m_strInterval, m_nInterval);
  for (int i = 0; i < 7; ++i) {
    if (save) {
      if (IsChecked(page, IDC_WEEK_MONDAY + i))
        m_wDays |= kMondayFirst[i];
      else
        m_wDays &= static_cast<WORD>(~kMondayFirst[i]);
    } else {
      SetChecked(page, IDC_WEEK_MONDAY + i, (m_wDays & kMondayFirst[i]) != 0);
    }
  }
  return true;
}

void CWizPgTaskWeek::OnDestroyWindow() {
  CWizPgTaskTrigger::OnDestroyWindow();
  m_interval.Destroyed();
}

bool CWizPgTaskWeek::OnSetActive() {
  CWizPgTaskTrigger::OnSetActive();
  UpdateWizardButtons();
  return true;
}

// Reads the boxes rather than m_wDays, which changes only on a save.
void CWizPgTaskWeek::UpdateWizardButtons() {
  bool any = false;
  for (int i = 0; i < 7; ++i) any = any || IsChecked(GetWindow(), IDC_WEEK_MONDAY + i);
  SetWizardButtons(any ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

// Days are listed Monday to Sunday and joined with the separator text, with day names taken as
// IDS_MONDAY + i in the same order. With Monday and Friday checked, the summary ends in those two
// names followed by the suffix.
void CWizPgTaskWeek::MakeTrigger(TASK_TRIGGER& t, std::string& summary) const {
  t = BeginTrigger();
  t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
  t.Type.Weekly.WeeksInterval = static_cast<WORD>(m_nInterval);
  t.Type.Weekly.rgfDaysOfTheWeek = m_wDays;
  summary = plat::FormatMessage(plat::LoadString(IDS_SCHEDULE_START_INTERVAL), {m_strDate, m_strTime});
  summary += m_nInterval == 1 ? plat::LoadString(IDS_EVERY_WEEK)
                              : plat::FormatMessage(plat::LoadString(IDS_EVERY_N_WEEKS), {std::int64_t{m_nInterval}});
  std::string days;
  for (int i = 0; i < 7; ++i) {
    if (!(m_wDays & kMondayFirst[i])) continue;
    if (!days.empty()) days += plat::LoadString(IDS_LIST_SEPARATOR);
    days += plat::LoadString(IDS_MONDAY + static_cast<unsigned>(i));
  }
  summary += days + plat::LoadString(IDS_WEEKDAY_SUFFIX);
}

// ---- page 4: monthly ----
CWizPgTaskMonth::CWizPgTaskMonth() : CWizPgTaskTrigger(IDD_WIZ_TASK_MONTH, IDS_TASK_MONTH_TITLE, 160) {}

// Weeks 0 to 4 map to 1 to 5 for wWhichWeek; a weekday index outside 0 to 6 yields no day bit.
// String ids are consecutive from the first week and from Monday.
WORD CWizPgTaskMonth::WeekData(int index) { return static_cast<WORD>(index + 1); }
WORD CWizPgTaskMonth::WeekdayData(int index) { return index >= 0 && index < 7 ? kMondayFirst[index] : 0; }
unsigned CWizPgTaskMonth::WeekString(int index) { return IDS_FIRST_WEEK + static_cast<unsigned>(index); }
unsigned CWizPgTaskMonth::WeekdayString(int index) { return IDS_MONDAY_FULL + static_cast<unsigned>(index); }

// A start time, then a hidden first radio so that neither "day N" nor "week and weekday" starts
// checked, then twelve month boxes.
void CWizPgTaskMonth::CreateControls(wxWindow* parent) {
  wxBoxSizer* column = BeginControls(parent);
  AddLabelled(parent, column, IDD_WIZ_TASK_MONTH, IDT_START_LABEL, m_dtStart.Create(parent, IDC_MONTH_START));
  // Neither way is chosen at first: an unshown button holds the group's first place.
  auto* none = new wxRadioButton(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  none->Hide();
  auto* byDay = Radio(parent, IDD_WIZ_TASK_MONTH, IDC_MONTH_BY_DAY);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(byDay, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  row->Add(m_day.Create(parent, IDC_MONTH_EDIT, IDC_MONTH_SPIN), 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxBOTTOM, kGap / 2);
  auto* byWeek = Radio(parent, IDD_WIZ_TASK_MONTH, IDC_MONTH_BY_WEEK);
  auto* week = new wxChoice(parent, IDC_MONTH_WEEK);
  auto* weekday = new wxChoice(parent, IDC_MONTH_WEEKDAY);
  // Each list item carries its trigger value through AddComboItem: the five weeks and the seven
  // weekdays.
  for (int i = 0; i < 5; ++i) AddComboItem(week, WeekString(i), WeekData(i));
  for (int i = 0; i < 7; ++i) AddComboItem(weekday, WeekdayString(i), WeekdayData(i));
  row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(byWeek, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  row->Add(week, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap / 2);
  row->Add(weekday, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxBOTTOM, kGap);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_MONTH, IDT_MONTHS_LABEL));
  auto* grid = new wxGridSizer(4, kGap / 2, kGap);  // six a row are wider than the page
  for (int i = 0; i < 12; ++i) {
    const int id = IDC_MONTH_JANUARY + i;
    auto* box = new wxCheckBox(parent, id, Text(IDD_WIZ_TASK_MONTH, id));
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateWizardButtons(); });
    grid->Add(box);
  }
  column->Add(grid, 0, wxLEFT, kGap / 2);
  byDay->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDayOfMonth(); });
  byWeek->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnWeekOfMonth(); });
}

// Starts on day 1, the first week, Monday and all months. The mode is none, so Next waits for a
// choice.
bool CWizPgTaskMonth::OnInitDialog() {
  m_nMode = kNone;
  m_nDay = 1;
  m_nWeek = 0;
  m_nWeekday = 0;
  m_wMonths = TASK_ALL_MONTHS;
  bool r = CWizPgTaskTrigger::OnInitDialog();
  EnableModeControls();
  return r;
}

// A list with no selection keeps the previous index. On load a radio is checked only once a mode
// has been chosen, and month i maps to bit 1<<i, with January as bit 0.
bool CWizPgTaskMonth::DoDataExchange(bool save) {
  wxWindow* page = GetWindow();
  if (!page) return true;
  if (!ExchangeDateTime(save)) return false;
  m_day.Exchange(save, m_strDay, m_nDay);
  auto* week = dynamic_cast<wxChoice*>(page->FindWindow(IDC_MONTH_WEEK));
  auto* weekday = dynamic_cast<wxChoice*>(page->FindWindow(IDC_MONTH_WEEKDAY));
  if (save) {
    if (week && week->GetSelection() >= 0) m_nWeek = week->GetSelection();
    if (weekday && weekday->GetSelection() >= 0) m_nWeekday = weekday->GetSelection();
  } else {
    if (week) week->SetSelection(m_nWeek);
    if (weekday) weekday->SetSelection(m_nWeekday);
    if (m_nMode != kNone) {
      if (auto* radio = dynamic_cast<wxRadioButton*>(
              page->FindWindow(m_nMode == kDayOfMonth ? IDC_MONTH_BY_DAY : IDC_MONTH_BY_WEEK)))
        radio->SetValue(true);
    }
  }
  for (int i = 0; i < 12; ++i) {
    const WORD bit = static_cast<WORD>(1u << i);
    if (save) {
      if (IsChecked(page, IDC_MONTH_JANUARY + i))
        m_wMonths |= bit;
      else
        m_wMonths &= static_cast<WORD>(~bit);
    } else {
      SetChecked(page, IDC_MONTH_JANUARY + i, (m_wMonths & bit) != 0);
    }
  }
  return true;
}

void CWizPgTaskMonth::OnDestroyWindow() {
  CWizPgTaskTrigger::OnDestroyWindow();
  m_day.Destroyed();
}

// The day box is enabled for the day mode and also while no mode is chosen; the two lists are
// enabled only in week mode.
void CWizPgTaskMonth::EnableModeControls() {
  const bool byWeek = m_nMode == kWeekOfMonth;
  m_day.Enable(!byWeek);
  EnableControl(GetWindow(), IDC_MONTH_WEEK, byWeek);
  EnableControl(GetWindow(), IDC_MONTH_WEEKDAY, byWeek);
}

void CWizPgTaskMonth::OnDayOfMonth() {
  m_nMode = kDayOfMonth;
  EnableModeControls();
  UpdateWizardButtons();
}

void CWizPgTaskMonth::OnWeekOfMonth() {
  m_nMode = kWeekOfMonth;
  EnableModeControls();
  UpdateWizardButtons();
}

bool CWizPgTaskMonth::OnSetActive() {
  CWizPgTaskTrigger::OnSetActive();
  UpdateWizardButtons();
  return true;
}

// Next needs at least one month and a chosen mode.
void CWizPgTaskMonth::UpdateWizardButtons() {
  bool any = false;
  for (int i = 0; i < 12; ++i) any = any || IsChecked(GetWindow(), IDC_MONTH_JANUARY + i);
  SetWizardButtons(any && m_nMode != kNone ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

// everyMonth holds only when the joined month names equal the IDS_ALL_MONTHS text (ignoring case);
// the bits themselves are not compared with all months.
void CWizPgTaskMonth::MakeTrigger(TASK_TRIGGER& t, std::string& summary) const {
  t = BeginTrigger();
  std::string months;
  for (int i = 0; i < 12; ++i) {
    if (!(m_wMonths & (1u << i))) continue;
    if (!months.empty()) months += plat::LoadString(IDS_LIST_SEPARATOR);
    months += plat::LoadString(IDS_JANUARY + static_cast<unsigned>(i));
  }
  const bool everyMonth = plat::cp932::EqualsNoCase(months, plat::LoadString(IDS_ALL_MONTHS));
  summary = plat::FormatMessage(plat::LoadString(IDS_SCHEDULE_START), {m_strDate, m_strTime}) + "  " + plat::LoadString(IDS_RUN_DAYS) + " " +
            (everyMonth ? plat::LoadString(IDS_EVERY_MONTH) : months + " " + plat::LoadString(IDS_MONTH_SUFFIX));
  // Week mode: wWhichWeek runs 1 to 5, the day is one bit, and the "of" text is added only when
  // specific months are listed.
  if (m_nMode == kWeekOfMonth) {
    t.TriggerType = TASK_TIME_TRIGGER_MONTHLYDOW;
    t.Type.MonthlyDOW.wWhichWeek = WeekData(m_nWeek);
    t.Type.MonthlyDOW.rgfDaysOfTheWeek = WeekdayData(m_nWeekday);
    t.Type.MonthlyDOW.rgfMonths = m_wMonths;
    if (!everyMonth) summary += plat::LoadString(IDS_OF);
    summary += plat::LoadString(WeekString(m_nWeek)) + " " + plat::LoadString(WeekdayString(m_nWeekday)) + ".";
    return;
  }
  // Day N sets bit N-1: day 1 gives 1 and day 15 gives 1<<14.
  t.TriggerType = TASK_TIME_TRIGGER_MONTHLYDATE;
  t.Type.MonthlyDate.rgfDays = 1u << (m_nDay - 1);
  t.Type.MonthlyDate.rgfMonths = m_wMonths;
  summary += plat::FormatMessage(plat::LoadString(IDS_DAY_N), {std::int64_t{m_nDay}});
}

// ---- page 5: once ----
CWizPgTaskOnce::CWizPgTaskOnce() : CWizPgTaskTrigger(IDD_WIZ_TASK_ONCE, IDS_TASK_ONCE_TITLE, 136) {}

// Start time above the begin date, with no other controls.
void CWizPgTaskOnce::CreateControls(wxWindow* parent) {
  wxBoxSizer* column = BeginControls(parent);
  AddLabelled(parent, column, IDD_WIZ_TASK_ONCE, IDT_START_LABEL, m_dtStart.Create(parent, IDC_ONCE_START));
  AddLabelled(parent, column, IDD_WIZ_TASK_ONCE, IDT_BEGIN_LABEL, m_dtBegin.Create(parent, IDC_ONCE_BEGIN));
}

// With no window there is nothing to exchange, so it succeeds.
bool CWizPgTaskOnce::DoDataExchange(bool save) { return !GetWindow() || ExchangeDateTime(save); }

// Whether the start has passed is checked at Next, so Next stays enabled.
bool CWizPgTaskOnce::OnSetActive() {
  CWizPgTaskTrigger::OnSetActive();
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return true;
}

// Compares year, month, day, hour and minute in turn, and the first difference decides. A start at
// 10:00 against now at 09:59 on the same day differs at the hour, 10 > 9, so it has not passed.
bool CWizPgTaskOnce::HasPassed(const TASK_TRIGGER& t, const plat::LocalMinute& now) {
  const int start[5] = {t.wBeginYear, t.wBeginMonth, t.wBeginDay, t.wStartHour, t.wStartMinute};
  const int at[5] = {now.year, now.month, now.day, now.hour, now.minute};
  for (int i = 0; i < 5; ++i)
    if (start[i] != at[i]) return start[i] < at[i];
  return true;  // this very minute: its start has gone by
}

// Builds a scratch trigger only for the check; the base OnWizardNext then saves again and writes
// the sheet's trigger and summary.
long CWizPgTaskOnce::OnWizardNext() {
  if (!UpdateData(true) || !m_pSheet) return plat::gui::kWizardStay;
  TASK_TRIGGER t;
  std::string summary;
  MakeTrigger(t, summary);
  if (RefusePassedStart(t)) return plat::gui::kWizardStay;
  return CWizPgTaskTrigger::OnWizardNext();
}

// Returns true when the start was refused. It can run from Finish, so the warning is parented to
// the page actually shown, and the once page is brought back with its time box focused.
bool CWizPgTaskOnce::RefusePassedStart(const TASK_TRIGGER& t) {
  if (!HasPassed(t, plat::ToLocalMinute(static_cast<long long>(std::time(nullptr))))) return false;
  const std::string message = plat::FormatMessage(plat::LoadString(IDS_START_PASSED), {m_strDate, m_strTime});
  wxWindow* shown = m_pSheet && m_pSheet->GetActivePage() ? m_pSheet->GetActivePage()->GetWindow() : GetWindow();
  plat::gui::MessageBox(shown, message, g_strAppTitle, MB_OK | MB_ICONWARNING);
  if (m_pSheet && m_pSheet->GetActivePage() != this) m_pSheet->SetActivePage(this);
  if (m_dtStart.Edit()) m_dtStart.Edit()->SetFocus();
  return true;
}

// A one-time trigger needs only the begin date and start time, so the summary is just the start
// text.
void CWizPgTaskOnce::MakeTrigger(TASK_TRIGGER& t, std::string& summary) const {
  t = BeginTrigger();
  t.TriggerType = TASK_TIME_TRIGGER_ONCE;
  summary = plat::FormatMessage(plat::LoadString(IDS_SCHEDULE_START), {m_strDate, m_strTime});
}
