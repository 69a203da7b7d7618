/*
 * Holds the text rules of the trigger pages' number, date and time boxes, and the boxes built on
 * them. The free functions parse, format and step DateTimeFields (year, month, day, or hour,
 * minute) without any window, and the boxes call them. CNumberBox keeps its text box and up-down
 * in step and clamps a typed number at its upper bound. CDateTimeBox keeps the last valid value in
 * m_value, rewrites its text from that value on Commit, and steps the field under the caret.
 * Destroyed clears the window pointers, after which the methods that check them do nothing.
 */
#include "wizards/task_input_controls.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <wx/combo.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "platform/gui/char_filter.h"
#include "platform/gui/wx_text.h"

namespace {
// The number of a text of digits only (at most 9 of them); -1 otherwise.
long DigitsValue(const std::string& text) {
  // At most nine digits, so the value always fits in a long; "999999999" is the largest.
  if (text.empty() || text.size() > 9) return -1;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// m must be 1 to 12. For example, (2024, 2) gives 29 and (2023, 2) gives 28.
int DaysInMonth(int y, int m) {
  using namespace std::chrono;
  return static_cast<int>(static_cast<unsigned>(
      year_month_day_last{year{y}, month_day_last{month{static_cast<unsigned>(m)}}}.day()));
}

// Brings v into [lo, hi] cyclically; the extra + n keeps a negative remainder from going below lo.
// Wrap(0, 1, 12) gives 12, and Wrap(13, 1, 12) gives 1.
int Wrap(int v, int lo, int hi) {
  const int n = hi - lo + 1;
  return lo + ((v - lo) % n + n) % n;
}

// The fields of "a<sep>b[<sep>c]", each of digits only; count fields expected.
bool SplitFields(const std::string& text, char sep, int count, DateTimeFields* out) {
  DateTimeFields v;
  int i = 0;
  std::string cur;
  // The end of the text counts as a final separator, so the last field is taken too. An empty
  // field, as in "2024//05", fails in DigitsValue, and a field beyond count, as in "12:34:56" for
  // a time, is refused before it is stored.
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (k == text.size() || text[k] == sep) {
      if (i >= count) return false;
      const long n = DigitsValue(cur);
      if (n < 0) return false;
      v.f[i++] = static_cast<int>(n);
      cur.clear();
    } else {
      cur += text[k];
    }
  }
  if (i != count) return false;
  *out = v;
  return true;
}

// localtime_r fills tm in the local time zone; the formats used here give at most 10 characters.
std::string LocalText(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

std::string Utf8Of(wxTextCtrl* edit) { return std::string(edit->GetValue().utf8_str()); }

// The drop-down calendar of a date field: a click on a day takes it and closes the calendar;
// moving to another month keeps it open.
class CalendarPopup : public wxGenericCalendarCtrl, public wxComboPopup {
 public:
  bool Create(wxWindow* parent) override {
    if (!wxGenericCalendarCtrl::Create(parent, wxID_ANY, wxDateTime::Today(), wxDefaultPosition, wxDefaultSize,
                                       wxCAL_SUNDAY_FIRST | wxCAL_SHOW_SURROUNDING_WEEKS))
      return false;
    // The calendar raises this event both for a day click and for moving to another month. Only a
    // date in the month shown before counts as a day click and closes the popup; m_shown follows
    // the date either way.
    Bind(wxEVT_CALENDAR_SEL_CHANGED, [this](wxCalendarEvent& e) {
      const wxDateTime d = e.GetDate();
      const bool sameMonth = d.GetMonth() == m_shown.GetMonth() && d.GetYear() == m_shown.GetYear();
      m_shown = d;
      if (sameMonth) Dismiss();
    });
    return true;
  }
  wxWindow* GetControl() override { return this; }
  // At least as wide as the combo box, and as high as the calendar needs.
  wxSize GetAdjustedSize(int minWidth, int, int) override {
    const wxSize best = GetBestSize();
    return wxSize(std::max(minWidth, best.x), best.y);
  }
  // The combo's text becomes the calendar's date when it parses as a date; otherwise today is
  // shown. Months are 1-based in the text and 0-based in wxDateTime.
  void SetStringValue(const wxString& value) override {
    DateTimeFields d;
    if (ParseDateText(std::string(value.utf8_str()), &d))
      m_shown = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d.f[2]), static_cast<wxDateTime::Month>(d.f[1] - 1), d.f[0]);
    else
      m_shown = wxDateTime::Today();
    SetDate(m_shown);
  }
  wxString GetStringValue() const override {
    DateTimeFields d;
    d.f[0] = m_shown.GetYear(), d.f[1] = m_shown.GetMonth() + 1, d.f[2] = m_shown.GetDay();
    return wxString::FromUTF8(FormatDateText(d));
  }

 private:
  wxDateTime m_shown = wxDateTime::Today();
};
}  // namespace

// With lo 1 and hi 12: "7" gives 7, while "15", "" or any non-digit text gives last.
int UpDownPosition(const std::string& text, int lo, int hi, int last) {
  const long v = DigitsValue(text);
  return v >= lo && v <= hi ? static_cast<int>(v) : last;
}

// A text longer than nine characters counts as 999999999, so with bound 99, "1234567890" exceeds
// it. A text containing a non-digit reads as -1 and exceeds no bound of zero or more.
bool ExceedsBound(const std::string& text, int bound) {
  const long v = DigitsValue(text.size() > 9 ? std::string("999999999") : text);
  return v > bound;
}

bool ParseDateText(const std::string& text, DateTimeFields* out) {
  DateTimeFields d;
  if (!SplitFields(text, '/', 3, &d)) return false;
  // Years are limited to 1601 to 9999, and the day to the month's length: "2024/02/29" passes,
  // "2024/02/30" fails.
  if (d.f[0] < 1601 || d.f[0] > 9999 || d.f[1] < 1 || d.f[1] > 12 || d.f[2] < 1 || d.f[2] > DaysInMonth(d.f[0], d.f[1]))
    return false;
  *out = d;
  return true;
}

bool ParseTimeText(const std::string& text, DateTimeFields* out) {
  DateTimeFields t;
  // DigitsValue never yields a negative field, so only the upper limits need checking.
  if (!SplitFields(text, ':', 2, &t) || t.f[0] > 23 || t.f[1] > 59) return false;
  *out = t;
  return true;
}

std::string FormatDateText(const DateTimeFields& d) {
  char buf[32];
  // Zero-padded, so a date parsed from "2024/5/7" comes back as "2024/05/07".
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.f[0], d.f[1], d.f[2]);
  return buf;
}

std::string FormatTimeText(const DateTimeFields& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.f[0], t.f[1]);
  return buf;
}

// Years are clamped, not wrapped. The day is clamped after the year or the month changes:
// 2024/01/31 with the month stepped up gives 2024/02/29, and 2024/02/29 with the year stepped up
// gives 2025/02/28.
void StepDate(DateTimeFields& d, int field, int delta) {
  if (field == 0) d.f[0] = std::min(9999, std::max(1601, d.f[0] + delta));
  if (field == 1) d.f[1] = Wrap(d.f[1] + delta, 1, 12);
  const int last = DaysInMonth(d.f[0], d.f[1]);
  if (field == 2) d.f[2] = Wrap(d.f[2] + delta, 1, last);
  if (d.f[2] > last) d.f[2] = last;
}

void StepTime(DateTimeFields& t, int field, int delta) {
  if (field == 0) t.f[0] = Wrap(t.f[0] + delta, 0, 23);
  if (field == 1) t.f[1] = Wrap(t.f[1] + delta, 0, 59);
}

std::string DateTextAt(std::time_t t) { return LocalText(t, "%Y/%m/%d"); }
std::string TimeTextAt(std::time_t t) { return LocalText(t, "%H:%M"); }
std::string TodayText() { return DateTextAt(std::time(nullptr)); }
std::string NowTimeText() { return TimeTextAt(std::time(nullptr)); }

// ---- CNumberBox ----
wxSizer* CNumberBox::Create(wxWindow* parent, int editId, int spinId) {
  // The text box takes digits only, at most m_maxChars of them; the up-down starts at lo and wraps
  // at both ends.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_edit = new wxTextCtrl(parent, editId, wxString(), wxDefaultPosition, wxSize(parent->FromDIP(48), -1), wxTE_RIGHT);
  m_edit->SetMaxLength(static_cast<unsigned long>(m_maxChars));
  m_edit->SetValidator(plat::gui::CharFilter(wxFILTER_DIGITS));
  m_spin = new wxSpinButton(parent, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_WRAP | wxSP_ARROW_KEYS);
  m_spin->SetRange(m_lo, m_hi);
  m_spin->SetValue(m_lo);
  // ChangeValue raises no wxEVT_TEXT, so a spin does not come back through the text handler.
  m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) {
    m_edit->ChangeValue(wxString::Format("%d", e.GetPosition()));
    e.Skip();
  });
  // The box's number moves the up-down while it lies within the range.
  m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    const int pos = UpDownPosition(Utf8Of(m_edit), m_lo, m_hi, m_spin->GetValue());
    if (pos != m_spin->GetValue()) m_spin->SetValue(pos);
    e.Skip();
  });
  m_edit->Bind(wxEVT_KEY_UP, &CNumberBox::OnKeyUp, this);
  row->Add(m_edit, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL);
  return row;
}

// Runs on key release, so the digit just typed is already in the box. After clamping, the event is
// not skipped.
void CNumberBox::OnKeyUp(wxKeyEvent& e) {
  if (!ExceedsBound(Utf8Of(m_edit), m_hi)) {
    e.Skip();
    return;
  }
  m_edit->ChangeValue(wxString::Format("%d", m_hi));
  m_spin->SetValue(m_hi);
  m_edit->SetFocus();
  // The caret scrolled into view first: placing it (GTK) would undo the selection.
  m_edit->ShowPosition(m_edit->GetLastPosition());
  m_edit->SelectAll();
}

void CNumberBox::Enable(bool on) {
  if (m_edit) m_edit->Enable(on);
  if (m_spin) m_spin->Enable(on);
}

// Reading keeps the typed text as it is, while the position falls back to the up-down's value when
// the number is out of range.
void CNumberBox::Exchange(bool save, std::string& text, int& position) {
  if (!m_edit) return;
  if (!save) {
    m_spin->SetValue(position);
    text = std::to_string(position);
    m_edit->ChangeValue(text);
    return;
  }
  text = Utf8Of(m_edit);  // digits only
  position = UpDownPosition(text, m_lo, m_hi, m_spin->GetValue());
}

// ---- CDateTimeBox ----
bool CDateTimeBox::Parse(const std::string& text, DateTimeFields* out) const {
  return m_kind == kDate ? ParseDateText(text, out) : ParseTimeText(text, out);
}

std::string CDateTimeBox::Format(const DateTimeFields& v) const {
  return m_kind == kDate ? FormatDateText(v) : FormatTimeText(v);
}

// A date gets a combo box whose text field becomes m_edit. A time gets a text box and an up-down
// whose position is never read: it only raises up and down events, and Step works from m_value.
wxSizer* CDateTimeBox::Create(wxWindow* parent, int id) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  if (m_kind == kDate) {
    // A date field with a drop-down calendar.
    auto* combo = new wxComboCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(parent->FromDIP(128), -1));
    combo->SetPopupControl(new CalendarPopup);
    m_edit = combo->GetTextCtrl();
    row->Add(combo, 0, wxALIGN_CENTER_VERTICAL);
  } else {
    m_edit = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(parent->FromDIP(56), -1), wxTE_RIGHT);
    row->Add(m_edit, 0, wxALIGN_CENTER_VERTICAL);
    m_spin = new wxSpinButton(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    m_spin->SetRange(-1000, 1000);
    m_spin->SetValue(0);
    m_spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent&) { Step(+1); });
    m_spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent&) { Step(-1); });
    row->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL);
  }
  m_edit->SetMaxLength(m_kind == kDate ? 10 : 5);
  m_edit->SetValidator(plat::gui::CharFilter(wxFILTER_INCLUDE_CHAR_LIST, m_kind == kDate ? "0123456789/" : "0123456789:"));
  // Leaving the field commits a valid text; an invalid text stays for the page to refuse.
  m_edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    Commit();
    e.Skip();
  });
  // Up and Down step the field and go no further; all other keys reach the field.
  m_edit->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_UP || e.GetKeyCode() == WXK_DOWN)
      Step(e.GetKeyCode() == WXK_UP ? +1 : -1);
    else
      e.Skip();
  });
  // Unless SetText ran before, m_value is all zeros: a time shows "00:00", while a date's
  // "0000/00/00" fails to parse and SetText shows today instead.
  SetText(Format(m_value));
  return row;
}

void CDateTimeBox::SetText(const std::string& text) {
  // An invalid text makes m_value today's date or the current time. Before Create, only m_value is
  // set.
  if (!Parse(text, &m_value)) Parse(m_kind == kDate ? TodayText() : NowTimeText(), &m_value);
  if (m_edit) m_edit->ChangeValue(Format(m_value));
}

bool CDateTimeBox::GetText(std::string& text) {
  if (!Commit()) return false;
  text = Format(m_value);
  return true;
}

void CDateTimeBox::Enable(bool on) {
  if (m_edit) m_edit->Enable(on);
  if (m_spin) m_spin->Enable(on);
}

// An invalid text leaves both m_value and the text as they were. A valid one is rewritten only
// when it differs from its formatted form, so "2024/5/7" becomes "2024/05/07".
bool CDateTimeBox::Commit() {
  if (!m_edit) return true;
  DateTimeFields typed;
  if (!Parse(Utf8Of(m_edit), &typed)) return false;
  m_value = typed;
  const std::string text = Format(m_value);
  if (Utf8Of(m_edit) != text) m_edit->ChangeValue(text);
  return true;
}

// The caret is read before Commit, which may rewrite the text, and is set back afterwards, so
// repeated steps act on the same field. When the text is invalid, Commit keeps m_value, and the
// last valid value is stepped.
void CDateTimeBox::Step(int delta) {
  if (!m_edit) return;
  long caret = m_edit->GetInsertionPoint();
  Commit();
  // The part under the caret: year, month, day or hour, minute.
  int field = m_kind == kDate ? (caret <= 4 ? 0 : caret <= 7 ? 1 : 2) : (caret <= 2 ? 0 : 1);
  // Example: in "2024/05/17", caret positions 0 to 4 pick the year, 5 to 7 the month and 8 to 10
  // the day; in "12:34", 0 to 2 pick the hour and 3 to 5 the minute.
  if (m_kind == kDate)
    StepDate(m_value, field, delta);
  else
    StepTime(m_value, field, delta);
  m_edit->ChangeValue(Format(m_value));
  m_edit->SetInsertionPoint(caret);
}
