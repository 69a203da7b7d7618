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
#include "platform/gui/message_box.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "transfer/server_result_list.h"
#include "transfer/server_result_list_wnd.h"
#include "tests/support/gui_screenshot.h"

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
    images.large = &theApp.m_imlLarge;
    images.smallPos = [](int entry) { return theApp.m_aIcons[entry].nSmall; };
    list.AppendRow(nullptr, "b");
    wnd = new CServerResultListWnd(frame, 1000, list, images);
    frame->Show();
  }
  // The window goes now, while the list it detaches from still exists; the frame may wait.
  void TearDown() override {
    wnd->Destroy();
    frame->Destroy();
  }
  std::string Cell(int row, int column) {
    wxListItem item;
    item.SetId(row);
    item.SetColumn(column);
    item.SetMask(wxLIST_MASK_TEXT);
    wnd->GetItem(item);
    return plat::gui::FromWx(item.GetText()).value_or("?");
  }
  int Image(int row) {
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    wnd->GetItem(item);
    return item.GetImage();
  }

  CServerResultList list;
  wxFrame* frame = nullptr;
  CServerResultListWnd* wnd = nullptr;
};

TEST_F(ResultListWndTest, ColumnsInTheirPlacesWithoutTheHiddenShare) {
  ASSERT_EQ(wnd->GetColumnCount(), 16);
  for (int w = 0; w < 16; ++w) {
    const int c = CServerResultListWnd::ListColumn(w);
    wxListItem col;
    col.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH | wxLIST_MASK_FORMAT);
    wnd->GetColumn(w, col);
    EXPECT_EQ(plat::gui::FromWx(col.GetText()).value_or(""), plat::LoadString(CServerResultList::kColumns[c].titleId)) << c;
    // At least the default width; wider where the title or a usual value needs it in the font.
    EXPECT_GE(col.GetWidth(), CServerResultList::kColumns[c].width) << c;
    EXPECT_GE(col.GetWidth(), wnd->GetTextExtent(col.GetText()).x) << c;
    EXPECT_NE(c, CServerResultList::COL_SHARE);
  }
  EXPECT_EQ(wnd->GetItemCount(), 1);
}

// Thousands of rows: the window holds none of their texts, asks for the rows it paints, and cuts
// what it shows of an over-long cell (the list keeps it whole).
TEST_F(ResultListWndTest, AVirtualListShowsManyRowsAndCutsOverLongCells) {
  EXPECT_TRUE(wnd->HasFlag(wxLC_VIRTUAL));
  const std::string longName(2 * 1024 * 1024, 'x');
  list.BeginUpdate();
  list.SetDetail(0, longName);
  for (int i = 1; i < 10000; ++i) list.AppendRow(nullptr, "srv" + std::to_string(i));
  EXPECT_EQ(wnd->GetItemCount(), 1) << "the window waits for the end of the update";
  list.EndUpdate();
  EXPECT_EQ(wnd->GetItemCount(), 10000);
  EXPECT_EQ(Cell(9999, 0), "srv9999");
  EXPECT_EQ(Cell(0, CServerResultListWnd::WindowColumn(CServerResultList::COL_DETAIL)), std::string(259, 'x') + "...");
  EXPECT_EQ(list.GetCellText(0, CServerResultList::COL_DETAIL), longName);
  wnd->Update();
  testenv::SaveScreenshot("result_list_virtual.png");
}

TEST_F(ResultListWndTest, ShowsTheListsChangesAndOrder) {
  list.AppendRow(nullptr, "a");
  list.SetServerRow(1, "a", "\\\\h\\s");
  list.BeginBusy(2, CServerResultList::MODE_SEND);
  list.MarkStarted(1);
  list.SetStatus(1, *plat::cp932::FromUtf8("転送中"));
  EXPECT_EQ(wnd->GetItemCount(), 2);
  EXPECT_EQ(Cell(1, 3), *plat::cp932::FromUtf8("転送中"));
  EXPECT_EQ(list.GetCellText(1, CServerResultList::COL_SHARE), "\\\\h\\s");
  for (int w = 0; w < wnd->GetColumnCount(); ++w) EXPECT_NE(Cell(1, w), "\\\\h\\s") << "the share is not shown";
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

// A column click during a run keeps the order and tells why, over the list's window.
TEST_F(ResultListWndTest, SortDuringARunIsRefusedWithAMessage) {
  list.AppendRow(nullptr, "a");  // after the fixture's "b": in no sorted order
  list.AppendRow(nullptr, "c");
  std::vector<std::string> shown;
  auto previous = plat::gui::SetMessageBoxHook(
      [&](wxWindow* parent, const std::string& text, const std::string& caption, long style) {
        EXPECT_EQ(parent, wnd);
        EXPECT_EQ(caption, plat::LoadString(181));
        EXPECT_EQ(style & MB_ICONMASK, MB_ICONINFORMATION);
        shown.push_back(text);
        return IDOK;
      });
  list.BeginBusy(3, CServerResultList::MODE_SEND);
  EXPECT_FALSE(list.OnColumnClick(0));
  list.EndBusy();
  plat::gui::SetMessageBoxHook(previous);
  EXPECT_EQ(shown, std::vector<std::string>{plat::LoadString(185)});
  EXPECT_EQ(Cell(0, 0), "b");
  EXPECT_EQ(Cell(1, 0), "a");
  EXPECT_EQ(Cell(2, 0), "c");
}

// Each style gives the window its own form; a non-report one holds the rows itself, shows a run's
// changes as the view flushes them, keeps its selection and falls back to the virtual report
// beyond its bound of rows.
TEST_F(ResultListWndTest, EachStyleHasItsOwnFormAndFollowsTheRun) {
  frame->SetSize(640, 400);
  for (int i = 0; i < 11; ++i) list.AppendRow(nullptr, "server" + std::to_string(i));
  const struct {
    CServerResultListWnd::Style style;
    long mode;
    const char* shot;
  } cases[] = {
      {CServerResultListWnd::STYLE_LARGE_ICON, wxLC_ICON, "result_list_large_icons.png"},
      // The toolkit's own small-icon mode stacks picture and name: small icons are its list mode.
      {CServerResultListWnd::STYLE_SMALL_ICON, wxLC_LIST, "result_list_small_icons.png"},
      {CServerResultListWnd::STYLE_LIST, wxLC_LIST, "result_list_list.png"},
      {CServerResultListWnd::STYLE_REPORT, wxLC_REPORT | wxLC_VIRTUAL, "result_list_details.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    wnd->SetListStyle(c.style);
    EXPECT_EQ(wnd->GetWindowStyleFlag() & (wxLC_MASK_TYPE | wxLC_MASK_ALIGN | wxLC_VIRTUAL), c.mode);
    EXPECT_EQ(wnd->GetItemCount(), 12);
    EXPECT_EQ(Cell(1, 0), "server0");
    EXPECT_EQ(Image(1), theApp.m_aIcons[CServerResultList::ICON_IDLE].nSmall);
    wnd->Update();
    testenv::SaveScreenshot(c.shot);
  }

  // A run in the small-icon style: the changes reach the window when the view flushes them.
  wnd->SetListStyle(CServerResultListWnd::STYLE_SMALL_ICON);
  wnd->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  list.BeginBusy(12, CServerResultList::MODE_SEND);
  std::thread worker([&] {
    list.SetServerRow(2, "renamed", "\\\\h\\s");
    list.MarkStarted(2);
  });
  worker.join();
  EXPECT_EQ(Cell(2, 0), "server1") << "a worker never touches the window";
  EXPECT_EQ(list.FlushChangedRows(), 1);
  EXPECT_EQ(Cell(2, 0), "renamed");
  EXPECT_EQ(Image(2), theApp.m_aIcons[CServerResultList::ICON_SEND].nSmall);
  list.EndBusy();
  list.AppendRow(nullptr, "added");
  EXPECT_EQ(Cell(12, 0), "added");
  EXPECT_EQ(wnd->GetSelectedRows(), std::vector<int>{2}) << "refilling keeps the selection";

  // Beyond the bound the window is the virtual report, and comes back when the rows fit again.
  list.BeginUpdate();
  for (int i = 0; i < CServerResultListWnd::kMaxFilledRows; ++i) list.AppendRow(nullptr, "more");
  list.EndUpdate();
  EXPECT_TRUE(wnd->HasFlag(wxLC_REPORT | wxLC_VIRTUAL));
  EXPECT_EQ(wnd->GetListStyle(), CServerResultListWnd::STYLE_SMALL_ICON);
  list.DeleteAllRows();
  list.AppendRow(nullptr, "one");
  EXPECT_TRUE(wnd->HasFlag(wxLC_LIST));
  EXPECT_EQ(wnd->GetItemCount(), 1);
}

}  // namespace
