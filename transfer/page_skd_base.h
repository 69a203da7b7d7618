#pragma once
// The start-time page of the start dialog (template 1074): hour and minute, today, tomorrow or a
// date, and the running clock. Read after its sheet closes with OK: GetStartTime.
#include <ctime>
#include <memory>

#include "platform/gui/property_page.h"
#include "platform/win_types.h"
#include "resources/resource_ids.h"
#include "transfer/start_time.h"

class wxTimer;

class CPageSkdBase : public plat::gui::PropertyPage {
 public:
  enum : UINT { IDD = IDD_SCHEDULE_PAGE };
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
