// The transfer entry: its dialog's rules and its data.
#include <gtest/gtest.h>

#include <memory>

#include "profiles/transfer_entry_rules.h"
#include "profiles/transfer_profile_io.h"

namespace te = transfer_entry;

// Flags combine one condition bit from the radio (1 always, 2 if the target exists, 4 if it is
// missing, nothing for 0) with the option bits 0x100 skip-if-newer, 0x200 skip-if-same and 0x400
// overwrite-read-only. For example, always with all three boxes checked gives 1|0x100|0x200|0x400
// = 0x701.
TEST(TransferEntryRules, FlagsFromTheDialog) {
  // radio is the checked condition control or 0; the three booleans are the option boxes in the
  // order ComposeFlags takes them.
  struct Case {
    int radio;
    bool newer, same, readOnly;
    int flags;
  };
  const Case cases[] = {
      {IDC_COPY_ALWAYS, false, false, false, 1},
      {IDC_COPY_IF_EXISTS, true, false, false, 0x102},
      {IDC_COPY_IF_MISSING, true, false, false, 0x104},  // disabled but checked box still counts
      {IDC_COPY_ALWAYS, true, true, true, 0x701},
      {0, false, false, false, 0},  // no condition chosen
      {0, false, true, false, 0x200},
  };
  for (const Case& c : cases)
    EXPECT_EQ(te::ComposeFlags(c.radio, c.newer, c.same, c.readOnly), c.flags) << c.radio << " " << c.flags;
}

// ConditionRadioFor looks only at the low condition bits and prefers 1 over 2 over 4, so 7 opens
// as always and 6 as if-exists. Option bits alone, such as 0x700, leave no radio checked.
TEST(TransferEntryRules, RadioAndOptionsFromStoredFlags) {
  const std::pair<int, int> cases[] = {{0, 0},
                                       {1, IDC_COPY_ALWAYS},
                                       {2, IDC_COPY_IF_EXISTS},
                                       {4, IDC_COPY_IF_MISSING},
                                       {0x104, IDC_COPY_IF_MISSING},
                                       {7, IDC_COPY_ALWAYS},  // bit 1 wins
                                       {6, IDC_COPY_IF_EXISTS},
                                       {0x700, 0}};
  for (auto [flags, radio] : cases) EXPECT_EQ(te::ConditionRadioFor(flags), radio) << flags;
  EXPECT_TRUE(te::OptionsEnabled(0));
  EXPECT_TRUE(te::OptionsEnabled(IDC_COPY_ALWAYS));
  EXPECT_TRUE(te::OptionsEnabled(IDC_COPY_IF_EXISTS));
  // Of the states tested, only the if-missing radio disables the option boxes.
  EXPECT_FALSE(te::OptionsEnabled(IDC_COPY_IF_MISSING));
  // A stored 0x104 opens and closes unchanged.
  int radio = te::ConditionRadioFor(0x104);
  // 0x104 opens as the if-missing radio with the skip-if-newer box checked. ComposeFlags counts
  // that box even though it is disabled, so closing rebuilds 0x104 rather than 4.
  EXPECT_EQ(te::ComposeFlags(radio, 0x104 & te::kSkipIfNewer, false, false), 0x104);
}

// Emptiness is checked before any bar, field by field: the source (message 75), then the target
// (76), then the pattern only when all files is off (108). After that, a bar in a field gives
// 50001 on that field. So "|" with an empty target still fails on the target.
TEST(TransferEntryRules, ValidationOrder) {
  struct Case {
    const char *source, *target, *pattern;
    bool allFiles;
    // nullopt means accepted; otherwise the refusal holds the message id and the control that
    // takes focus.
    std::optional<te::Refusal> refusal;
  };
  const Case cases[] = {
      {"", "", "", false, te::Refusal{75, IDC_ITEM_NAME}},
      {"/a", "", "", false, te::Refusal{76, IDC_ITEM_VALUE}},
      {"/a", "\\b", "", false, te::Refusal{108, IDC_PATTERN}},
      {"/a", "\\b", "", true, std::nullopt},
      {"/a", "\\b", "*.txt", false, std::nullopt},
      {"", "\\b", "", false, te::Refusal{75, IDC_ITEM_NAME}},
      // '|' would split the stored entry into other fields.
      {"/a|b", "\\b", "", true, te::Refusal{50001, IDC_ITEM_NAME}},
      {"/a", "\\b|c", "", true, te::Refusal{50001, IDC_ITEM_VALUE}},
      {"/a", "\\b", "x|y", false, te::Refusal{50001, IDC_PATTERN}},
      {"/a", "\\b", "x|y", true, std::nullopt},                      // the pattern is not written
      {"/\x83\x7C", "\\\x83\x7C", "\x83\x7C", false, std::nullopt},  // trail byte 0x7C is no bar
      {"|", "", "", false, te::Refusal{76, IDC_ITEM_VALUE}},
  };
  // Streaming the three texts names the failing row.
  for (const Case& c : cases)
    EXPECT_EQ(te::Validate(c.source, c.target, c.pattern, c.allFiles), c.refusal)
        << c.source << "," << c.target << "," << c.pattern;
}

// The folder is the text before the last separator. In these cases it keeps that separator when it
// would otherwise be empty or two characters long, so "/x.txt" gives "/" and "C:\x.txt" gives
// "C:\".
TEST(TransferEntryRules, PickedFileSplitsIntoFolderAndName) {
  struct Case {
    const char *path, *folder, *name;
  };
  const Case cases[] = {
      {"/x.txt", "/", "x.txt"},
      {"/home/u/x.txt", "/home/u", "x.txt"},
      {"/a/x.txt", "/a/", "x.txt"},  // two characters: a separator added
      {"C:\\x.txt", "C:\\", "x.txt"},
      {"/data/\x95\x5C/x.txt", "/data/\x95\x5C", "x.txt"},  // trail byte 0x5C is no separator
      {"/data/\x95\x5C", "/data", "\x95\x5C"},
  };
  for (const Case& c : cases) {
    auto [folder, name] = te::SplitPickedFile(c.path);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

// kSend takes its sources from the LocalDir recent list and its targets from ServerDir; kReceive
// does the reverse. The note string and the visible browse buttons follow the direction, with
// folder and file browsing shown only on the local side.
TEST(TransferEntryRules, DirectionDecidesListsNoteAndButtons) {
  EXPECT_STREQ(te::SourceListName(transfer_profile::kSend), "LocalDir");
  EXPECT_STREQ(te::TargetListName(transfer_profile::kSend), "ServerDir");
  EXPECT_STREQ(te::SourceListName(transfer_profile::kReceive), "ServerDir");
  EXPECT_STREQ(te::TargetListName(transfer_profile::kReceive), "LocalDir");
  EXPECT_EQ(te::DirectionNoteId(transfer_profile::kSend), 105u);
  EXPECT_EQ(te::DirectionNoteId(transfer_profile::kReceive), 104u);
  te::BrowseButtons send = te::VisibleBrowseButtons(transfer_profile::kSend);
  te::BrowseButtons receive = te::VisibleBrowseButtons(transfer_profile::kReceive);
  EXPECT_TRUE(send.source && send.file && !send.target);
  EXPECT_TRUE(!receive.source && !receive.file && receive.target);
}

// A backslash goes between share and folder only when the share does not end in one and the folder
// does not start with either separator. An empty folder leaves the share as it is.
TEST(TransferEntryRules, ServerFolderStaysInsideTheShare) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"\\\\srv\\share", "\\Inbox", "\\\\srv\\share\\Inbox"},  // stored form: unchanged
      {"\\\\srv\\share", "/Inbox", "\\\\srv\\share/Inbox"},
      {"\\\\srv\\share", "Inbox", "\\\\srv\\share\\Inbox"},  // not \\srv\shareInbox
      {"\\\\srv\\share\\", "Inbox", "\\\\srv\\share\\Inbox"},
      {"\\\\srv\\share", "", "\\\\srv\\share"},
      {"\\\\srv\\\x95\x5C", "x", "\\\\srv\\\x95\x5C\\x"},  // share ending in a trail byte 0x5C
  };
  for (auto [share, folder, joined] : cases) EXPECT_EQ(te::JoinServerFolder(share, folder), joined) << folder;
}

// ---- The entry and its dialog, without a window. ----

#include "console/recent_profile_list.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "profiles/transfer_file_item.h"
#include "tests/unit/transfer_test_ui.h"

namespace {
// Exposes the protected dialog steps so tests can run them on the item's in-memory fields. The
// context routes messages and file requests to TransferTestUi.
class OpenItem : public CTransferFileItem {
 public:
  explicit OpenItem(const CProfileContext& context) { SetContext(context); }
  using CTransferFileItem::DoDataExchange;
  using CTransferFileItem::OnInitDialog;
};

// Reads a recent list back from its stored values under that name, in stored order.
std::vector<std::string> StoredList(const char* name) {
  CRecentProfileList list;
  list.SetName(name);
  list.Load();
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i));
  return out;
}

// Deletes every value under the list's current-user key; if the key cannot be opened, there is
// nothing to clear.
void ClearList(const char* name) {
  CRecentProfileList empty;
  empty.SetName(name);
  plat::reg::Key key;
  if (key.Open(plat::reg::Root::CurrentUser, empty.GetKeyPath()) == ERROR_SUCCESS)
    for (const std::string& v : key.ValueNames()) key.DeleteValue(v);
}

// Each test starts with both recent lists empty, so folders stored by earlier tests cannot show up
// in the combos.
class TransferItemTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearList("ServerDir");
    ClearList("LocalDir");
  }
  TransferTestUi ui;
  // Declared after ui because members initialize in declaration order and the context keeps ui's
  // address.
  const CProfileContext context{&ui};
};
}  // namespace

TEST(TransferItem, PatternStarDotStarMeansAllFiles) {
  struct Case {
    const char* set;
    bool allFiles;
    const char* pattern;  // GetFilePattern
  };
  const Case cases[] = {{"*.*", true, "*.*"}, {"*.TXT", false, "*.TXT"}, {"*.*", true, "*.*"}, {"x.txt", false, "x.txt"}};
  CTransferFileItem item;
  // A new item takes all files and has flags 1, the always condition.
  EXPECT_TRUE(item.TakesAllFiles());
  EXPECT_EQ(item.GetFlags(), 1);
  for (const Case& c : cases) {
    item.SetFilePattern(c.set);
    EXPECT_EQ(item.TakesAllFiles(), c.allFiles) << c.set;
    EXPECT_EQ(item.GetFilePattern(), c.pattern) << c.set;
  }
  // Set through SetFilePattern, "*.*" drops the earlier pattern text; only the dialog's all-files
  // radio keeps it.
  item.SetFilePattern("x.txt");
  item.SetFilePattern("*.*");
  EXPECT_EQ(item.GetPatternText(), "");
}

// Each stored value must survive OnInitDialog and DoDataExchange unchanged, including 0x104, whose
// skip-if-newer bit sits under disabled options.
TEST_F(TransferItemTest, StoredFlagsOpenAndCloseUnchanged) {
  struct Case {
    int flags;
    int radio;  // checked condition radio, 0 none
    bool optionsEnabled;
  };
  const Case cases[] = {{0, 0, true}, {0x104, IDC_COPY_IF_MISSING, false}, {0x301, IDC_COPY_ALWAYS, true},
                        {0x402, IDC_COPY_IF_EXISTS, true}};
  for (const Case& c : cases) {
    OpenItem item{context};
    item.SetName("/src");
    item.SetValue("\\dst");
    item.SetFlags(c.flags);
    item.OnInitDialog();
    CDialogFields& f = item.Fields();
    for (int id : {IDC_COPY_ALWAYS, IDC_COPY_IF_EXISTS, IDC_COPY_IF_MISSING})
      EXPECT_EQ(f.GetCheck(id), id == c.radio) << c.flags << " " << id;
    EXPECT_EQ(f.GetCheck(IDC_SKIP_IF_NEWER), (c.flags & 0x100) != 0);
    for (int id : {IDC_SKIP_IF_NEWER, IDC_SKIP_IF_SAME, IDC_OVERWRITE_READONLY})
      EXPECT_EQ(f.IsEnabled(id), c.optionsEnabled) << c.flags;
    // Source and target were set above so validation passes. ASSERT stops the case because flags
    // are only taken over on success.
    ASSERT_TRUE(item.DoDataExchange(TRUE));
    EXPECT_EQ(item.GetFlags(), c.flags);
  }
}

// A loaded "*.*" checks the all-files radio and leaves the pattern field empty and disabled,
// together with the file browse button.
TEST_F(TransferItemTest, AllFilesFromTheFileShowsAnEmptyDisabledPattern) {
  OpenItem item{context};
  item.SetFilePattern("*.*");
  item.OnInitDialog();
  EXPECT_EQ(item.Fields().GetCheck(IDC_ALL_FILES), 1);
  EXPECT_EQ(item.Fields().GetCheck(IDC_USE_PATTERN), 0);
  EXPECT_EQ(item.Fields().GetText(IDC_PATTERN), "");
  EXPECT_FALSE(item.Fields().IsEnabled(IDC_PATTERN));
  EXPECT_FALSE(item.Fields().IsEnabled(IDC_BROWSE_FILE));
}

TEST_F(TransferItemTest, AllFilesKeepsTheTypedPatternInMemory) {
  OpenItem item{context};
  item.SetFilePattern("*.vrn");
  item.OnInitDialog();
  CDialogFields& f = item.Fields();
  f.SetText(IDC_ITEM_NAME, "/src");
  f.SetText(IDC_ITEM_VALUE, "\\dst");
  f.SetCheck(IDC_ALL_FILES, 1);
  f.SetCheck(IDC_USE_PATTERN, 0);
  // Applies the all-files choice the way a radio click would, before the fields are read back.
  item.OnPatternRadio(true);
  ASSERT_TRUE(item.DoDataExchange(TRUE));
  EXPECT_TRUE(item.TakesAllFiles());
  // The typed pattern stays in the item, while GetFilePattern reports "*.*", the value written to
  // the profile.
  EXPECT_EQ(item.GetPatternText(), "*.vrn");
  EXPECT_EQ(item.GetFilePattern(), "*.*");
  // Chosen again later, the pattern is still there.
  item.OnInitDialog();
  EXPECT_EQ(f.GetText(IDC_PATTERN), "*.vrn");
}

// Fields are checked in the same order as Validate. A refusal shows one error box with caption
// 109, focuses the field and takes over no field at all, so the source stays empty.
TEST_F(TransferItemTest, OkChecksFieldsInOrder) {
  struct Case {
    const char *source, *target, *pattern;
    bool allFiles;
    unsigned message;  // 0: accepted
    int focus;
  };
  const Case cases[] = {{"", "", "", false, 75, IDC_ITEM_NAME},
                        {"/a", "", "", false, 76, IDC_ITEM_VALUE},
                        {"/a", "\\b", "", false, 108, IDC_PATTERN},
                        {"/a", "\\b", "", true, 0, 0},
                        {"/a", "\\b", "*.ini", false, 0, 0}};
  for (const Case& c : cases) {
    // The fixture's ui is shared by every case, so earlier messages are dropped first.
    ui.messages.clear();
    OpenItem item{context};
    item.OnInitDialog();
    CDialogFields& f = item.Fields();
    f.SetText(IDC_ITEM_NAME, c.source);
    f.SetText(IDC_ITEM_VALUE, c.target);
    f.SetText(IDC_PATTERN, c.pattern);
    f.SetCheck(IDC_ALL_FILES, c.allFiles);
    f.SetCheck(IDC_USE_PATTERN, !c.allFiles);
    BOOL ok = item.DoDataExchange(TRUE);
    if (c.message == 0) {
      EXPECT_TRUE(ok) << c.source << "," << c.target;
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(item.GetSourceDir(), c.source);
      EXPECT_EQ(item.GetTargetDir(), c.target);
      continue;
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, plat::LoadString(c.message));
    EXPECT_EQ(ui.messages[0].caption, plat::LoadString(109));
    EXPECT_EQ(ui.messages[0].icon, IProfileUi::Icon::Error);
    EXPECT_EQ(f.GetFocusId(), c.focus);
    EXPECT_EQ(item.GetSourceDir(), "");  // nothing taken over
  }
}

TEST_F(TransferItemTest, ConditionRadiosSwitchTheOptions) {
  OpenItem item{context};
  item.OnInitDialog();
  // Each click re-evaluates the option boxes at once, not only at OnInitDialog.
  item.OnConditionRadio(IDC_COPY_IF_MISSING);
  EXPECT_FALSE(item.Fields().IsEnabled(IDC_SKIP_IF_SAME));
  item.OnConditionRadio(IDC_COPY_IF_EXISTS);
  EXPECT_TRUE(item.Fields().IsEnabled(IDC_SKIP_IF_SAME));
}

// Browsing starts in the current source folder, and the picked path is split by SplitPickedFile:
// "/x.txt" fills the pattern with "x.txt" and the source with "/".
TEST_F(TransferItemTest, PickedFileFillsPatternAndSourceFolder) {
  OpenItem item{context};
  item.SetName("/start");
  item.OnInitDialog();
  ui.pickedPath = "/x.txt";
  item.OnBrowseFile();
  EXPECT_EQ(ui.lastRequest.strInitialDir, "/start");
  EXPECT_TRUE(ui.lastRequest.bOpen);
  EXPECT_EQ(ui.lastRequest.strFilter, plat::LoadString(106));
  EXPECT_EQ(item.Fields().GetText(IDC_PATTERN), "x.txt");
  EXPECT_EQ(item.Fields().GetText(IDC_ITEM_NAME), "/");
  ui.pickedPath.clear();  // cancelled: nothing changes
  item.OnBrowseFile();
  EXPECT_EQ(item.Fields().GetText(IDC_ITEM_NAME), "/");
}

// The server-side combo lists the known folders first, then the stored recent folders that match
// none of them ignoring case. So "\INBOX" is dropped and "\Old" is appended, while the local side
// shows only LocalDir.
TEST_F(TransferItemTest, DirectionNoteAndCombosByDirection) {
  std::vector<std::string> known = {"\\Inbox", "\\Data"};
  {
    CRecentProfileList l;
    l.SetName("ServerDir");
    l.Add("\\INBOX");  // same as a known folder, ignoring case
    l.Add("\\Old");
    l.Save();
    CRecentProfileList local;
    local.SetName("LocalDir");
    local.Add("/home/u");
    local.Save();
  }
  OpenItem send{context};
  send.SetServerDirsForTarget(&known);
  // A null list does not clear the one set before it.
  send.SetServerDirsForTarget(nullptr);  // ignored
  send.OnInitDialog();
  EXPECT_EQ(send.Fields().GetText(IDC_DIRECTION_NOTE), plat::LoadString(105));
  EXPECT_EQ(send.GetTargetChoices(), (std::vector<std::string>{"\\Inbox", "\\Data", "\\Old"}));
  EXPECT_EQ(send.GetSourceChoices(), (std::vector<std::string>{"/home/u"}));

  OpenItem receive{context};
  receive.SetDirection(transfer_profile::kReceive);
  receive.SetServerDirsForSource(&known);
  receive.OnInitDialog();
  EXPECT_EQ(receive.Fields().GetText(IDC_DIRECTION_NOTE), plat::LoadString(104));
  EXPECT_EQ(receive.GetSourceChoices(), (std::vector<std::string>{"\\Inbox", "\\Data", "\\Old"}));
  EXPECT_EQ(receive.GetTargetChoices(), (std::vector<std::string>{"/home/u"}));
}

// Accepting an entry records its source and target in the recent list for each side. All three
// entries must be kept, newest edit first, whatever order the items are destroyed in.
TEST_F(TransferItemTest, RecentFoldersOfEveryEntryAreKept) {
  auto ok = [](OpenItem& item, const char* source, const char* target) {
    item.OnInitDialog();
    item.Fields().SetText(IDC_ITEM_NAME, source);
    item.Fields().SetText(IDC_ITEM_VALUE, target);
    return item.DoDataExchange(TRUE);
  };
  {
    auto a = std::make_unique<OpenItem>(context);
    auto b = std::make_unique<OpenItem>(context);
    auto c = std::make_unique<OpenItem>(context);
    // c receives, so its source is a server folder and its target a local one.
    c->SetDirection(transfer_profile::kReceive);
    ASSERT_TRUE(ok(*a, "/local/a", "\\server\\a"));
    ASSERT_TRUE(ok(*b, "/local/b", "\\server\\b"));
    ASSERT_TRUE(ok(*c, "\\server\\c", "/local/c"));
    b.reset();  // destroyed in another order than they were edited
    a.reset();
    c.reset();
  }
  EXPECT_EQ(StoredList("LocalDir"), (std::vector<std::string>{"/local/c", "/local/b", "/local/a"}));
  EXPECT_EQ(StoredList("ServerDir"), (std::vector<std::string>{"\\server\\c", "\\server\\b", "\\server\\a"}));
}
