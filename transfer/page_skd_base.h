#pragma once
// The start-time page of the start dialog (template 1074): hour and minute, today, tomorrow or a
// date, and the running clock. Read after its sheet closes with OK: GetStartTime.
#include <ctime>
#include <memory>

#include "platform/gui/property_page.h"
#include "platform/win_types.h"
#include "transfer/start_time.h"

class wxTimer;

class CPageSkdBase : public plat::gui::PropertyPage {
 public:
  enum : UINT { IDD = 1074 };
  enum : int {
    IDC_CLOCK = 1160,
    IDC_TODAY = 1224,
    IDC_TOMORROW = 1225,
    IDC_DATE = 1226,
    IDC_YEAR = 1227,
    IDC_MONTH = 1228,
    IDC_DAY = 1229,
    IDC_HOUR = 1230,
    IDC_MINUTE = 1231,
  };
  static constexpr int kClockTimer = 10;

  CPageSkdBase();
  ~CPageSkdBase() override;

  std::time_t GetStartTime() const { return m_time; }
  int GetDayChoice() const { return m_nDayChoice; }

  virtual void UpdateClock();
  virtual void SelectDate();
  virtual void SelectTomorrow();
  virtual void SelectToday();

  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool saveAndValidate) override;
  void OnDestroyWindow() override;

 protected:
  // The current local time (tests may hold it still).
  virtual std::time_t Now() const { return std::time(nullptr); }

 private:
  void ShowDate(const start_time::Fields& date, bool editable);
  void StopClock();

  std::time_t m_time;
  int m_nDayChoice = IDC_TODAY;
  int m_nClockTimer = 0;
  std::unique_ptr<wxTimer> m_timer;
};
