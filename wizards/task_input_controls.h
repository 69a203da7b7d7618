#pragma once
// Input controls of the trigger pages: a number box with an up-down control at its right edge,
// and a date or time field ("yyyy/MM/dd" or "HH:mm") with an up-down control.
#include <ctime>
#include <string>

class wxWindow;
class wxSizer;
class wxTextCtrl;
class wxSpinButton;
class wxKeyEvent;

// ---- rules, without a window ----
// The up-down control's position for the box's text: the number when it lies within [lo, hi],
// otherwise last (the control's last valid position).
int UpDownPosition(const std::string& text, int lo, int hi, int last);
// True when the text, read as a decimal number, exceeds bound (the typing limit of a box).
bool ExceedsBound(const std::string& text, int bound);

// Date (year, month, day) or time (hour, minute) fields.
struct DateTimeFields {
  int f[3] = {0, 0, 0};
};
// "yyyy/MM/dd" into a real date (years 1601 to 9999), "HH:mm" into a time of day; false otherwise.
bool ParseDateText(const std::string& text, DateTimeFields* out);
bool ParseTimeText(const std::string& text, DateTimeFields* out);
std::string FormatDateText(const DateTimeFields& d);
std::string FormatTimeText(const DateTimeFields& t);
// One step up (+1) or down (-1) of field index; months, days, hours and minutes wrap within
// their range, a day beyond the new month's end becomes its last day.
void StepDate(DateTimeFields& d, int field, int delta);
void StepTime(DateTimeFields& t, int field, int delta);

// ---- windows, built on demand ----
// A number box of at most maxChars digits with an up-down control (range lo..hi, wrapping).
// A number typed above hi becomes hi when the key is released: the box keeps the focus with
// its whole text selected, and the key goes no further.
class CNumberBox {
 public:
  CNumberBox(int lo, int hi, int maxChars) : m_lo(lo), m_hi(hi), m_maxChars(maxChars) {}
  // Makes the box and its up-down in parent; returns the sizer that holds them.
  wxSizer* Create(wxWindow* parent, int editId, int spinId);
  void Enable(bool on);
  // Moves the position into the box (save false) or reads the box into text and position.
  void Exchange(bool save, std::string& text, int& position);
  wxTextCtrl* Edit() const { return m_edit; }
  wxSpinButton* Spin() const { return m_spin; }
  void Destroyed() { m_edit = nullptr, m_spin = nullptr; }

 private:
  void OnKeyUp(wxKeyEvent& e);

  int m_lo, m_hi, m_maxChars;
  wxTextCtrl* m_edit = nullptr;
  wxSpinButton* m_spin = nullptr;
};

// A date field with a drop-down calendar, or a time field with an up-down control; the arrow
// keys (and the up-down) step the part under the caret, from the last valid value. Text typed
// that is no date or time (2027/04/31, 25:00) stays as typed, for the page to refuse.
class CDateTimeBox {
 public:
  enum Kind { kDate, kTime };
  explicit CDateTimeBox(Kind kind) : m_kind(kind) {}
  wxSizer* Create(wxWindow* parent, int id);
  // The value as text; false, text unchanged, when the box holds no real date or time.
  bool GetText(std::string& text);
  // A new value ("" or an invalid text: now).
  void SetText(const std::string& text);
  void Enable(bool on);
  wxTextCtrl* Edit() const { return m_edit; }
  void Destroyed() { m_edit = nullptr, m_spin = nullptr; }

 private:
  bool Parse(const std::string& text, DateTimeFields* out) const;
  std::string Format(const DateTimeFields& v) const;
  bool Commit();  // takes the typed text when it is a date or time
  void Step(int delta);

  Kind m_kind;
  DateTimeFields m_value;
  wxTextCtrl* m_edit = nullptr;
  wxSpinButton* m_spin = nullptr;
};

// The current local date ("yyyy/MM/dd") and time ("HH:mm"), and those of a moment.
std::string TodayText();
std::string NowTimeText();
std::string DateTextAt(std::time_t t);
std::string TimeTextAt(std::time_t t);
