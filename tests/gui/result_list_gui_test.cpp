// The dispatcher on wx's event queue and the result list's window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "transfer/server_result_list.h"
#include "transfer/server_result_list_wnd.h"

namespace {

// Handles events until done() holds.
void PumpUntil(const std::function<bool()>& done) {
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  while (!done()) {
    while (loop.Pending()) loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    if (!done()) loop.DispatchTimeout(10);
  }
}

TEST(WxUiDispatcher, WorkersSendAndPostToTheMainThread) {
  plat::gui::WxUiDispatcher d;
  EXPECT_TRUE(d.IsUiThread());
  std::vector<int> seen;
  std::atomic<int> offMain{0};
  std::atomic<int> workersDone{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 2; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < 50; ++i) {
        d.Send([&, w, i] {
          if (!wxIsMainThread()) ++offMain;
          seen.push_back(w * 1000 + i);
        });
      }
      d.Post([&] { ++workersDone; });
    });
  }
  PumpUntil([&] { return workersDone == 2; });
  for (auto& t : workers) t.join();
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(offMain, 0);
  // Each worker's calls keep their order.
  for (int w = 0; w < 2; ++w) {
    int last = -1;
    for (int v : seen) {
      if (v / 1000 != w) continue;
      EXPECT_GT(v % 1000, last);
      last = v % 1000;
    }
  }
}

TEST(WxUiDispatcher, ShutdownReleasesASenderTheMainThreadWillNotServe) {
  auto d = std::make_unique<plat::gui::WxUiDispatcher>();
  std::atomic<int> result{-1};
  std::atomic<bool> ran{false};
  std::thread worker([&] { result = d->Send([&] { ran = true; }) ? 1 : 0; });
  // The main thread is about to wait for the worker (as a window's end waits for its run).
  while (result == -1 && !d->IsShutDown()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    d->Shutdown();
  }
  worker.join();
  EXPECT_EQ(result, 0);
  d.reset();
  wxTheApp->ProcessPendingEvents();  // the queued call finds its dispatcher gone
  EXPECT_FALSE(ran);
}

class ResultListWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    frame = new wxFrame(nullptr, wxID_ANY, "list");
    CServerResultListWnd::Images images;
    images.small = &theApp.m_imlSmall;
    images.smallPos = [](int entry) { return theApp.m_aIcons[entry].nSmall; };
    list.AppendRow(nullptr, "b");
    wnd = new CServerResultListWnd(frame, 1000, list, images);
    frame->Show();
  }
  void TearDown() override { frame->Destroy(); }
  std::string Cell(int row, int column) {
    wxListItem item;
    item.SetId(row);
    item.SetColumn(column);
    item.SetMask(wxLIST_MASK_TEXT);
    wnd->GetItem(item);
    return plat::gui::FromWx(item.GetText()).value_or("?");
  }

  CServerResultList list;
  wxFrame* frame = nullptr;
  CServerResultListWnd* wnd = nullptr;
};

TEST_F(ResultListWndTest, ColumnsInTheirPlaces) {
  ASSERT_EQ(wnd->GetColumnCount(), 17);
  for (int c = 0; c < 17; ++c) {
    wxListItem col;
    col.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH | wxLIST_MASK_FORMAT);
    wnd->GetColumn(c, col);
    EXPECT_EQ(plat::gui::FromWx(col.GetText()).value_or(""), plat::LoadString(CServerResultList::kColumns[c].titleId)) << c;
    EXPECT_EQ(col.GetWidth(), CServerResultList::kColumns[c].width) << c;
  }
  EXPECT_EQ(wnd->GetItemCount(), 1);
}

TEST_F(ResultListWndTest, ShowsTheListsChangesAndOrder) {
  list.AppendRow(nullptr, "a");
  list.SetServerRow(1, "a", "\\\\h\\s");
  list.BeginBusy(2, CServerResultList::MODE_SEND);
  list.MarkStarted(1);
  list.SetStatus(1, *plat::cp932::FromUtf8("転送中"));
  EXPECT_EQ(wnd->GetItemCount(), 2);
  EXPECT_EQ(Cell(1, 4), "\\\\h\\s");
  EXPECT_EQ(Cell(1, 3), *plat::cp932::FromUtf8("転送中"));
  wxListItem item;
  item.SetId(1);
  item.SetMask(wxLIST_MASK_IMAGE);
  wnd->GetItem(item);
  EXPECT_EQ(item.GetImage(), theApp.m_aIcons[CServerResultList::ICON_SEND].nSmall);
  list.EndBusy();
  list.OnColumnClick(0);  // descending
  EXPECT_EQ(Cell(0, 0), "b");
  list.OnColumnClick(0);
  EXPECT_EQ(Cell(0, 0), "a");
  EXPECT_EQ(Cell(0, 3), *plat::cp932::FromUtf8("転送中"));
  wnd->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  EXPECT_EQ(wnd->GetSelectedRows(), std::vector<int>{1});
}

}  // namespace
