#include "transfer/server_result_list.h"
#include "transfer/server_result_list_wnd.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks that the result-list window shows every list column except column 4, in order. ListColumn
// maps window positions to list columns, and WindowColumn maps back, giving -1 for column 4; for
// example, list column 5 is window column 4.
TEST(ServerResultListWndColumns, EveryColumnButTheHiddenShareInOrder) {
  std::vector<int> shown;
  for (int w = 0; CServerResultListWnd::ListColumn(w) >= 0; ++w) shown.push_back(CServerResultListWnd::ListColumn(w));
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  for (int c = 0; c < CServerResultList::kColumnCount; ++c)
    EXPECT_EQ(CServerResultListWnd::WindowColumn(c), c == 4 ? -1 : c - (c > 4 ? 1 : 0)) << c;
}

}  // namespace
