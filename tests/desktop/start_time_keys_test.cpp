// The start dialog and its start-time page by real clicks and keys: 同時接続数 shows the
// profile's number; a time already past is taken (the run starts at once), day 31 of a month of
// 30 days is the first of the next month, and a month, day, hour or minute out of range is
// refused with its message while the sheet stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/gui/message_box.h"
#include "platform/string_table.h"
#include "profiles/config_dest.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/dialog_script.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "transfer/start_copy_dlg.h"
#include "transfer/start_time.h"

namespace {

// A click into the edit, its text selected and replaced by the digits typed.
void TypeInto(wxWindow* page, int id, const std::string& digits) {
  auto* edit = dynamic_cast<wxTextCtrl*>(page->FindWindow(id));
  ASSERT_NE(edit, nullptr) << id;
  ASSERT_TRUE(desktop::ClickAt(edit, wxPoint(edit->GetClientSize().x / 2, edit->GetClientSize().y / 2)));
  ASSERT_TRUE(desktop::WaitUntil([edit] { return edit->HasFocus(); }));
  std::vector<std::string> keys = {"ctrl+a"};
  for (char c : digits) keys.push_back(std::string(1, c));
  ASSERT_TRUE(desktop::Keys(keys));
  ASSERT_TRUE(desktop::WaitUntil([&] { return edit->GetValue() == wxString(digits); })) << edit->GetValue();
}

// Clicks a control until done() holds: a window that grows under the window manager may move it
// between the reading of its place and the click.
void ClickUntil(wxWindow* parent, int id, const std::function<bool()>& done) {
  wxWindow* w = parent->FindWindow(id);
  ASSERT_NE(w, nullptr) << id;
  for (int attempt = 0; attempt < 3 && !done(); ++attempt) {
    desktop::Settle();
    ASSERT_TRUE(desktop::ClickAt(w, wxPoint(std::min(10, w->GetClientSize().x / 2), w->GetClientSize().y / 2)));
    desktop::WaitUntil(done, 2000);
  }
  ASSERT_TRUE(done()) << "the click on " << id << " did not take";
}

struct Case {
  const char* name;
  start_time::Fields typed;
  unsigned refusal;        // the message, 0 when the time is taken
  std::time_t expected;    // the start taken
};

TEST(StartTimeByKeys, ThePastStartsAtOnceADayPastTheMonthsEndCountsOnAndRangesAreRefused) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  auto* backdrop = new testenv::Backdrop;
  std::vector<std::string> boxes;
  auto previous = plat::gui::SetMessageBoxHook([&](wxWindow*, const std::string& text, const std::string&, long) {
    boxes.push_back(text);
    return IDOK;
  });
  CConfigDest profile{WindowContext()};
  auto* entry = new CTransferFileItem();
  entry->SetName("/srv/out");
  entry->SetValue("\\in");
  profile.AddItem(entry);
  profile.SetThreadCount(10);

  const std::time_t now = std::time(nullptr);
  const start_time::Fields yesterday = start_time::Today(now - 86400);
  const int nextYear = start_time::Today(now).year + 1;
  auto local = [](int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_isdst = -1;
    return std::mktime(&tm);
  };
  const std::vector<Case> refused = {
      {"month 13", {nextYear, 13, 1, 10, 0}, IDS_MONTH_RANGE, 0},
      {"day 0", {nextYear, 6, 0, 10, 0}, IDS_DAY_RANGE, 0},
      {"hour 24", {nextYear, 6, 1, 24, 0}, IDS_HOUR_RANGE, 0},
      {"minute 60", {nextYear, 6, 1, 10, 60}, IDS_MINUTE_RANGE, 0},
  };
  const std::vector<Case> taken = {
      {"yesterday at 23:59", {yesterday.year, yesterday.month, yesterday.day, 23, 59}, 0,
       local(yesterday.year, yesterday.month, yesterday.day, 23, 59)},
      {"31 April", {nextYear, 4, 31, 10, 0}, 0, local(nextYear, 5, 1, 10, 0)},
  };

  std::string threads;
  std::vector<std::string> refusals;  // per refused case, the message or what happened instead
  std::vector<std::string> shown;     // per taken case, the time the dialog shows
  CStartCopyDlg dlg(backdrop);
  std::time_t target = 0;
  dlg.SetStartTimeTarget(&target);
  std::vector<std::time_t> targets;

  // Types a case's five fields on the page and presses Return.
  auto typeCase = [](wxDialog* sheet, const Case& c) {
    auto* date = static_cast<wxRadioButton*>(sheet->FindWindow(IDC_DATE));
    ClickUntil(sheet, IDC_DATE, [date] { return date->GetValue(); });
    TypeInto(sheet, IDC_YEAR, std::to_string(c.typed.year));
    TypeInto(sheet, IDC_MONTH, std::to_string(c.typed.month));
    TypeInto(sheet, IDC_DAY, std::to_string(c.typed.day));
    TypeInto(sheet, IDC_HOUR, std::to_string(c.typed.hour));
    TypeInto(sheet, IDC_MINUTE, std::to_string(c.typed.minute));
    ASSERT_TRUE(desktop::Keys({"Return"}));
  };

  testenv::DialogScript script;
  // A step that stopped early still closes its window.
  auto closing = [](std::function<void(wxDialog*)> step) {
    return [step](wxDialog* d) {
      step(d);
      if (d->IsModal()) d->EndModal(wxID_CANCEL);
    };
  };
  script.Add(closing([&](wxDialog* d) {
    ASSERT_TRUE(desktop::WaitUntil([d] { return d->IsShownOnScreen(); }));
    ASSERT_TRUE(desktop::Activate(d));
    threads = static_cast<wxTextCtrl*>(d->FindWindow(IDC_START_THREADS))->GetValue().ToStdString();
    ClickUntil(d, IDC_START_DETAILS, [d] { return d->FindWindow(IDC_AT_TIME)->IsShownOnScreen(); });
    ClickUntil(d, IDC_AT_TIME, [d] { return d->FindWindow(IDC_CHOOSE_TIME)->IsEnabled(); });
    desktop::SaveScreen("desktop_start_threads.png");
    for (std::size_t i = 0; i < taken.size(); ++i) {
      wxWindow* choose = d->FindWindow(IDC_CHOOSE_TIME);
      ASSERT_TRUE(desktop::ClickAt(choose, wxPoint(choose->GetSize().x / 2, choose->GetSize().y / 2)));
      // The sheet's step runs inside the click; the page's time once it has closed.
      ASSERT_TRUE(desktop::WaitUntil([&] { return script.Opened() >= static_cast<int>(i) + 2 && d->IsActive(); }));
      shown.push_back(d->FindWindow(IDC_TIME_TEXT)->GetLabel().ToStdString());
      targets.push_back(target);
    }
  }));
  for (std::size_t i = 0; i < taken.size(); ++i) {
    script.Add(closing([&, i](wxDialog* sheet) {
      ASSERT_TRUE(desktop::WaitUntil([sheet] { return sheet->IsShownOnScreen() && sheet->IsActive(); }));
      if (i == 0) {
        for (const Case& c : refused) {
          const std::size_t before = boxes.size();
          typeCase(sheet, c);
          const bool told = desktop::WaitUntil([&] { return boxes.size() > before || !sheet->IsModal(); });
          refusals.push_back(!told ? "nothing" : !sheet->IsModal() ? "the sheet closed" : boxes.back());
          if (!sheet->IsModal()) return;
        }
        desktop::SaveScreen("desktop_start_time_refused.png");
      }
      typeCase(sheet, taken[i]);
      desktop::SaveScreen("desktop_start_time_" + std::to_string(i) + ".png");
      // Taken: the sheet closes; refused: a message, and it is closed here.
      const std::size_t before = boxes.size();
      desktop::WaitUntil([&] { return !sheet->IsModal() || boxes.size() > before; });
    }));
  }
  dlg.RunModal(2, &profile);
  plat::gui::SetMessageBoxHook(previous);
  backdrop->Destroy();

  EXPECT_EQ(threads, "10") << "the profile's number, not one per server";
  ASSERT_EQ(refusals.size(), refused.size());
  for (std::size_t i = 0; i < refused.size(); ++i)
    EXPECT_EQ(refusals[i], plat::LoadString(refused[i].refusal)) << refused[i].name;
  ASSERT_EQ(shown.size(), taken.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(targets[i], taken[i].expected) << taken[i].name;
    EXPECT_EQ(shown[i], start_time::FormatLocal(taken[i].expected, "%Y/%m/%d %H:%M")) << taken[i].name;
  }
  EXPECT_EQ(boxes.size(), refused.size());
}
}  // namespace
