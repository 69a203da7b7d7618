/*
 * Tests the recent-profile list against the registry layer. Each test starts with no stored lists,
 * fills a list through Add or through raw Profile<n> values, and checks order, duplicates, the
 * ten-entry cap, and how Save and Load meet in the registry. Store writes raw values, Entries
 * reads a list newest first, and Loaded builds a named list that has already been loaded. SetName
 * fixes the key that Save and Load use, so every test that touches the registry calls it first.
 */
#include "console/recent_profile_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"

namespace {

const char kListName[] = "UnitTestProfile";

// This is the same path SetName builds, so Store and the direct reads in the tests touch the
// list's own key.
std::string ListKey() { return std::string(CRecentProfileList::kConsoleKey) + "\\Recent File List\\" + kListName; }

class RecentProfileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reg::Key parent;
    // Deleting the whole Recent File List tree removes whatever earlier tests left behind. When
    // the console key cannot be opened, there is nothing to remove.
    if (parent.Open(plat::reg::Root::CurrentUser, std::string(CRecentProfileList::kConsoleKey)) == ERROR_SUCCESS)
      parent.DeleteTree("Recent File List");
  }

  // Writes Profile<n> values straight into the list's key.
  static void Store(const std::vector<std::pair<int, std::string>>& values) {
    plat::reg::Key key;
    ASSERT_EQ(key.Create(plat::reg::Root::CurrentUser, ListKey()), ERROR_SUCCESS);
    // Values are named Profile0, Profile1 and so on, as Save writes them, so a test can stage gaps
    // and extra numbers.
    for (const auto& [n, text] : values) ASSERT_EQ(key.SetString("Profile" + std::to_string(n), text), ERROR_SUCCESS);
  }

  static std::vector<std::string> Entries(const CRecentProfileList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i));
    return out;
  }

  // This is a fresh list with nothing added, so Load's appending starts from empty here.
  static CRecentProfileList Loaded() {
    CRecentProfileList list;
    list.SetName(kListName);
    list.Load();
    return list;
  }
};

TEST_F(RecentProfileListTest, SetNameBuildsTheKeyUnderTheConsoleKey) {
  CRecentProfileList list;
  EXPECT_EQ(list.SetName("GeneralProfile"),
            "Software\\Brontel\\Varnel Control Data Console\\Recent File List\\GeneralProfile");
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetFirst(), "");
}

TEST_F(RecentProfileListTest, AddRules) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // oldest added first
    std::string added;
    std::vector<std::string> after;   // newest first
  };
  // Each row adds its 'before' paths in order, so the last of them is the newest, then adds one
  // more path. In the second row C:\a.ini matches C:\A.INI ignoring case, takes its place at the
  // front and keeps its own spelling. In the third row, re-adding the newest path leaves the order
  // as it was. In the fourth row the two paths differ only in the second byte of a two-byte
  // character, and both stay as separate entries.
  const Case cases[] = {
      {"new path goes first", {"/b.ini"}, "/a.ini", {"/a.ini", "/b.ini"}},
      {"copy differing in case is replaced", {"C:\\A.INI", "C:\\b.ini"}, "C:\\a.ini", {"C:\\a.ini", "C:\\b.ini"}},
      {"existing newest stays once", {"/x", "/y"}, "/y", {"/y", "/x"}},
      {"double-byte text compares whole", {"/\x95\x5C.ini"}, "/\x95\x7C.ini", {"/\x95\x7C.ini", "/\x95\x5C.ini"}},
  };
  for (const Case& c : cases) {
    CRecentProfileList list;
    for (const std::string& p : c.before) list.Add(p);
    EXPECT_EQ(list.Add(c.added), TRUE) << c.what;
    EXPECT_EQ(Entries(list), c.after) << c.what;
  }
}

TEST_F(RecentProfileListTest, EmptyPathIsRefused) {
  CRecentProfileList list;
  list.Add("/a");
  EXPECT_EQ(list.Add(""), FALSE);
  EXPECT_EQ(Entries(list), std::vector<std::string>{"/a"});
}

TEST_F(RecentProfileListTest, EleventhPathDropsTheOldest) {
  CRecentProfileList list;
  // Eleven adds of /p0 to /p10 go past the cap of ten, which drops /p0. That leaves /p10 first and
  // /p1 last at index 9.
  for (int i = 0; i < 11; ++i) list.Add("/p" + std::to_string(i));
  ASSERT_EQ(list.GetCount(), 10);
  EXPECT_EQ(list.GetFirst(), "/p10");
  EXPECT_EQ(list.GetAt(9), "/p1");
}

TEST_F(RecentProfileListTest, SaveAndLoadKeepTheOrder) {
  CRecentProfileList list;
  list.SetName(kListName);
  list.Add("/old");
  list.Add("/new");
  EXPECT_EQ(list.Save(), TRUE);
  // Loaded builds a separate list, so the order read back comes from the registry alone.
  EXPECT_EQ(Entries(Loaded()), (std::vector<std::string>{"/new", "/old"}));
}

TEST_F(RecentProfileListTest, MissingKeyLoadsNothingAndKeepsEntries) {
  CRecentProfileList list;
  list.SetName(kListName);
  list.Add("/kept");
  // Load returns FALSE when the key does not exist, and it does not clear what Add already put in
  // the list.
  EXPECT_EQ(list.Load(), FALSE);
  EXPECT_EQ(Entries(list), std::vector<std::string>{"/kept"});
}

TEST_F(RecentProfileListTest, LoadAppendsToPresentEntries) {
  Store({{0, "/stored"}});
  CRecentProfileList list;
  list.SetName(kListName);
  list.Add("/present");
  EXPECT_EQ(list.Load(), TRUE);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"/present", "/stored"}));
}

TEST_F(RecentProfileListTest, LoadingStopsAtAGap) {
  // Profile2 is missing, so reading stops there and Profile3 is never reached.
  Store({{0, "/zero"}, {1, "/one"}, {3, "/three"}});
  EXPECT_EQ(Entries(Loaded()), (std::vector<std::string>{"/zero", "/one"}));
}

TEST_F(RecentProfileListTest, SavingFewerEntriesLeavesOlderValues) {
  Store({{0, "/o0"}, {1, "/o1"}, {2, "/o2"}, {3, "/o3"}, {4, "/o4"}, {5, "/o5"}, {6, "/o6"}, {7, "/o7"}});
  CRecentProfileList list;
  list.SetName(kListName);
  list.Add("/n2");
  list.Add("/n1");
  list.Add("/n0");
  // Save writes only Profile0 to Profile2. Profile3 to Profile7 from the earlier Store remain, and
  // Load reads them after the new three.
  ASSERT_EQ(list.Save(), TRUE);
  EXPECT_EQ(Entries(Loaded()),
            (std::vector<std::string>{"/n0", "/n1", "/n2", "/o3", "/o4", "/o5", "/o6", "/o7"}));
}

TEST_F(RecentProfileListTest, ValuesLongerThanTheBufferEndLoading) {
  // A stored text of 258 bytes (259 with its zero) still fits; 259 bytes do not.
  const std::string fits = "/" + std::string(257, 'f');
  const std::string tooLong = "/" + std::string(258, 'l');
  ASSERT_EQ(fits.size(), 258u);
  ASSERT_EQ(tooLong.size(), 259u);

  CRecentProfileList list;
  list.SetName(kListName);
  list.Add("/after");
  // Adds go oldest first, so the saved order is fits as Profile0, tooLong as Profile1 and /after
  // as Profile2. Loading keeps fits, stops at the value that is too long, and never reaches
  // /after.
  list.Add(tooLong);
  list.Add(fits);
  ASSERT_EQ(list.Save(), TRUE);

  plat::reg::Key key;
  ASSERT_EQ(key.Open(plat::reg::Root::CurrentUser, ListKey()), ERROR_SUCCESS);
  std::string stored;
  ASSERT_EQ(key.QueryString("Profile1", stored), ERROR_SUCCESS);
  EXPECT_EQ(stored, tooLong);  // saved whole

  EXPECT_EQ(Entries(Loaded()), std::vector<std::string>{fits});
}

TEST_F(RecentProfileListTest, MoreThanTenStoredValuesLoadTen) {
  std::vector<std::pair<int, std::string>> values;
  for (int i = 0; i < 12; ++i) values.push_back({i, "/v" + std::to_string(i)});
  Store(values);
  // Profile0 to Profile11 are stored, but loading stops after ten. The last entry is therefore
  // /v9, and /v10 and /v11 are left unread.
  CRecentProfileList list = Loaded();
  EXPECT_EQ(list.GetCount(), 10);
  EXPECT_EQ(list.GetAt(9), "/v9");
}

}  // namespace
