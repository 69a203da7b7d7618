// The transfer entry: its dialog's rules and its data.
#include <gtest/gtest.h>

#include "profiles/transfer_entry_rules.h"
#include "profiles/transfer_profile_io.h"

namespace te = transfer_entry;

TEST(TransferEntryRules, FlagsFromTheDialog) {
  struct Case {
    int radio;
    bool newer, same, readOnly;
    int flags;
  };
  const Case cases[] = {
      {te::IDC_COPY_ALWAYS, false, false, false, 1},
      {te::IDC_COPY_IF_EXISTS, true, false, false, 0x102},
      {te::IDC_COPY_IF_MISSING, true, false, false, 0x104},  // disabled but checked box still counts
      {te::IDC_COPY_ALWAYS, true, true, true, 0x701},
      {0, false, false, false, 0},  // no condition chosen
      {0, false, true, false, 0x200},
  };
  for (const Case& c : cases)
    EXPECT_EQ(te::ComposeFlags(c.radio, c.newer, c.same, c.readOnly), c.flags) << c.radio << " " << c.flags;
}

TEST(TransferEntryRules, RadioAndOptionsFromStoredFlags) {
  const std::pair<int, int> cases[] = {{0, 0},
                                       {1, te::IDC_COPY_ALWAYS},
                                       {2, te::IDC_COPY_IF_EXISTS},
                                       {4, te::IDC_COPY_IF_MISSING},
                                       {0x104, te::IDC_COPY_IF_MISSING},
                                       {7, te::IDC_COPY_ALWAYS},  // bit 1 wins
                                       {6, te::IDC_COPY_IF_EXISTS},
                                       {0x700, 0}};
  for (auto [flags, radio] : cases) EXPECT_EQ(te::ConditionRadioFor(flags), radio) << flags;
  EXPECT_TRUE(te::OptionsEnabled(0));
  EXPECT_TRUE(te::OptionsEnabled(te::IDC_COPY_ALWAYS));
  EXPECT_TRUE(te::OptionsEnabled(te::IDC_COPY_IF_EXISTS));
  EXPECT_FALSE(te::OptionsEnabled(te::IDC_COPY_IF_MISSING));
  // A stored 0x104 opens and closes unchanged.
  int radio = te::ConditionRadioFor(0x104);
  EXPECT_EQ(te::ComposeFlags(radio, 0x104 & te::kSkipIfNewer, false, false), 0x104);
}

TEST(TransferEntryRules, ValidationOrder) {
  struct Case {
    const char *source, *target, *pattern;
    bool allFiles;
    std::optional<te::Refusal> refusal;
  };
  const Case cases[] = {
      {"", "", "", false, te::Refusal{75, te::IDC_SOURCE}},
      {"/a", "", "", false, te::Refusal{76, te::IDC_TARGET}},
      {"/a", "\\b", "", false, te::Refusal{108, te::IDC_PATTERN}},
      {"/a", "\\b", "", true, std::nullopt},
      {"/a", "\\b", "*.txt", false, std::nullopt},
      {"", "\\b", "", false, te::Refusal{75, te::IDC_SOURCE}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(te::Validate(c.source, c.target, c.pattern, c.allFiles), c.refusal)
        << c.source << "," << c.target << "," << c.pattern;
}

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
