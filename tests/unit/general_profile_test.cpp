// The general profile page without a window: its file, its directory entries and its flags.
#include "profiles/config_general.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "profiles/common_dir_item.h"
#include "profiles/variable_item.h"
#include "tests/support/test_env.h"

namespace {

using testenv::Cp932;

// Stands in for the user: it records every message and question, answers questions from the
// answers queue, and hands savePath back from the file dialog.
class RecordingUi : public IProfileUi {
 public:
  void ShowMessage(IDialogControls*, const std::string& text, const std::string&, Icon) override { messages.push_back(text); }
  bool AskYesNo(IDialogControls*, const std::string& text, const std::string&, Icon, bool) override {
    questions.push_back(text);
    // Once the scripted answers run out, every further question gets No.
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string& path) override {
    path = savePath;
    // An empty savePath acts as a cancelled dialog.
    return !savePath.empty();
  }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDOK; }
  std::vector<std::string> messages, questions;
  std::vector<bool> answers;
  std::string savePath;
};

// A directory entry whose dialog takes scripted texts as a user would type them.
class ScriptedDirItem : public CCommonDirItem {
 public:
  // Each call takes one scripted id and directory, types them into the name and value fields and
  // runs the item's own validation, so a refused entry ends as IDCANCEL; an empty script acts as
  // the user cancelling.
  int DoModal() override {
    if (script.empty()) return IDCANCEL;
    auto [id, dir] = script.front();
    script.erase(script.begin());
    Fields().SetText(IDC_ITEM_NAME, id);
    Fields().SetText(IDC_ITEM_VALUE, dir);
    return DoDataExchange(TRUE) ? IDOK : IDCANCEL;
  }
  // This is static so the page can create the item itself; SetUp clears it because it outlives
  // each test.
  static std::vector<std::pair<std::string, std::string>> script;
};
std::vector<std::pair<std::string, std::string>> ScriptedDirItem::script;

class ScriptedGeneral : public CConfigGeneral {
 public:
  using CConfigGeneral::CConfigGeneral;
  // Makes the page's Add use the scripted entry in place of a real dialog.
  CItemDlg* CreateItem() override { return new ScriptedDirItem(); }
};

class GeneralProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reg::Key key;
    // Clears the recent-file list under the console key so that no earlier run's entries reach
    // this test.
    if (key.Open(plat::reg::Root::CurrentUser, CRecentProfileList::kConsoleKey) == ERROR_SUCCESS)
      key.DeleteTree("Recent File List");
    dir = testenv::MakeTempDir("general");
    ScriptedDirItem::script.clear();
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  std::string WriteFixture(const std::string& name, const std::string& bytes) {
    testenv::WriteFileBytes(Path(name), bytes);
    return Path(name);
  }
  static std::vector<std::string> Ids(const CConfigGeneral& page) {
    std::vector<std::string> out;
    for (int i = 0; i < page.GetItemCount(); ++i) out.push_back(page.GetItemAt(i)->GetName());
    return out;
  }

  std::string dir;
  RecordingUi ui;
  const CProfileContext context{&ui};
};

TEST_F(GeneralProfileTest, FilesRoundTripByteForByte) {
  // Over 400 bytes long, so the read must not stop at a fixed length, and the value ends inside a
  // double-byte character.
  const std::string longDir = "\\" + std::string(400, 'd') + Cp932("\\日本語のフォルダ表");  // 0x5C trail byte
  const std::string longVar = "Kw(\"" + std::string(5000, 'x') + "\")";
  const std::vector<std::string> fixtures = {
      // every section, the keys in the order the page writes them
      Cp932("[Directories]\r\nXCURDIR=\\Varne\\Bin\r\nScriptDirectory=") + longDir +
          "\r\n\r\n[Control]\r\nNetType=TCP/IP\r\nDiscardServer=`DiscardServer`\r\nServerPort=`ServerPort`\r\n"
          "CommandLine=Tovex.exe qzbat16r.tvb /C `Start16`\r\nCommandLine32=Tovex.exe qzbat32.tvb /C `Start32`\r\n"
          "\r\n[IP]\r\nSubnetMask=255.255.255.0\r\n\r\n[Variables]\r\nStart16=KwMakePathRemoteProfile(\"Start16.wbt\");\r\n"
          "Long=" + longVar + "\r\n" + Cp932("変数=式の値") + "\r\n",
      // only some sections, with a foreign one and a comment kept in place
      "; written by hand\r\n[Other]\r\nKeep=1\r\n[Directories]\r\nCURDIR=\\a\r\n",
      // values that need their quotes to read back as they were
      "[Directories]\r\nA=\" padded \"\r\nB=\"\"quoted\"\"\r\n[Control]\r\nCommandLine=\"\"C:\\Program Files\\x.exe\" \"/y\"\"\r\n",
      // nothing at all
      "",
  };
  // Each fixture is opened and saved twice, and both rounds must reproduce the file byte for byte,
  // so reading and writing keep order, quotes, comments, foreign sections and empty files.
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    const std::string path = WriteFixture("in" + std::to_string(i) + ".ini", fixtures[i]);
    for (int round = 0; round < 2; ++round) {
      ScriptedGeneral page{context};
      ASSERT_TRUE(page.OpenProfile(path));
      if (round == 0) page.FillList();  // as when shown: the network type takes its default
      // Filling the list gives the network type its default, yet the saved bytes must still match,
      // so the default writes no NetType key.
      ASSERT_TRUE(page.SaveProfile(path));
      EXPECT_TRUE(testenv::ReadFileBytes(path) == fixtures[i]) << "fixture " << i << " round " << round;
    }
  }
  // The long values are read whole.
  ScriptedGeneral page{context};
  page.OpenProfile(Path("in0.ini"));
  // Item 0 is XCURDIR, so item 1 is ScriptDirectory.
  EXPECT_EQ(page.GetItemAt(1)->GetValue(), longDir);
  // The three variables are Start16, Long and the Japanese one.
  ASSERT_EQ(page.Advanced().GetVariableCount(), 3);
  EXPECT_EQ(page.Advanced().GetVariable(1)->GetValue(), longVar);
  ScriptedGeneral quoted{context};
  quoted.OpenProfile(Path("in2.ini"));
  // The outer quotes are removed on reading; SaveProfile puts them back, as the round trip of this
  // fixture shows.
  EXPECT_EQ(quoted.GetItemAt(0)->GetValue(), " padded ");
  EXPECT_EQ(quoted.GetItemAt(1)->GetValue(), "\"quoted\"");
  EXPECT_EQ(quoted.Advanced().GetCommandLine16(), "\"C:\\Program Files\\x.exe\" \"/y\"");
}

TEST_F(GeneralProfileTest, MissingFileOpensEmptyWithItsPathAndTheDefaultNetworkType) {
  ScriptedGeneral page{context};
  const std::string path = Path("missing.ini");
  // Opening a missing file succeeds and keeps the path for a later save.
  ASSERT_TRUE(page.OpenProfile(path));
  EXPECT_EQ(page.GetProfilePath(), path);
  EXPECT_EQ(page.GetItemCount(), 0);
  EXPECT_EQ(page.GetSubnetMask(), "");
  // The network type stays empty until FillList supplies the default.
  EXPECT_EQ(page.GetNetType(), "");
  page.FillList();
  EXPECT_EQ(page.GetNetType(), Cp932("<ﾃﾞﾌｫﾙﾄ>"));
  EXPECT_EQ(page.Fields().GetText(IDC_NET_TYPE), Cp932("<ﾃﾞﾌｫﾙﾄ>"));
}

TEST_F(GeneralProfileTest, NetworkTypeAndSubnetMaskKeys) {
  const struct {
    const char* type;
    const char* mask;
    // nullopt means the key must be absent from the written file.
    std::optional<std::string> typeKey, maskKey;
  } cases[] = {{"<ﾃﾞﾌｫﾙﾄ>", "", std::nullopt, std::nullopt},
               {"", "255.255.0.0", std::nullopt, "255.255.0.0"},
               {"TCP/IP", "255.255.255.240", "TCP/IP", "255.255.255.240"},
               {"<other>", "", std::nullopt, std::nullopt}};
  // Neither the default type nor "<other>" writes a NetType key, and an empty mask writes no
  // SubnetMask key.
  for (const auto& c : cases) {
    ScriptedGeneral page{context};
    page.SetNetType(Cp932(c.type));
    page.SetSubnetMask(c.mask);
    const std::string out = Path("types.ini");
    ASSERT_TRUE(page.WriteProfile(out));
    plat::IniFile ini;
    ini.Load(out);
    EXPECT_EQ(ini.Get("Control", "NetType"), c.typeKey) << c.type;
    EXPECT_EQ(ini.Get("IP", "SubnetMask"), c.maskKey) << c.type;
  }
}

TEST_F(GeneralProfileTest, DirectoriesReadOncePerIdAndRewrittenWhole) {
  const std::string path = WriteFixture("dirs.ini", "[Directories]\r\nA=\\first\r\na=\\second\r\nB=\\b\r\nC=\\c\r\n");
  ScriptedGeneral page{context};
  page.OpenProfile(path);
  // a is taken as the same id as A and dropped, so the first value read wins.
  EXPECT_EQ(Ids(page), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(page.GetItemAt(0)->GetValue(), "\\first");
  page.RemoveItemAt(1);
  // WriteProfile rewrites the whole section, so removing B leaves only A and C.
  ASSERT_TRUE(page.WriteProfile(path));
  EXPECT_EQ(testenv::ReadFileBytes(path), "[Directories]\r\nA=\\first\r\nC=\\c\r\n");
  page.ResetProfile();
  ASSERT_TRUE(page.WriteProfile(path));
  EXPECT_EQ(testenv::ReadFileBytes(path), "");  // the section goes with its last key
}

TEST_F(GeneralProfileTest, DirectoryEntryRefusals) {
  const struct {
    std::string id, dir;
    std::string message;  // empty: accepted
    int focus;
  } cases[] = {
      {"", "\\x", plat::LoadString(24), IDC_ITEM_NAME},
      {"xcurdir", "\\x", Cp932("xcurdirは既に設定されています。"), IDC_ITEM_NAME},
      {"A=B", "\\x", Cp932("A=Bは名前として使用できません。"), IDC_ITEM_NAME},
      {"[Control]", "\\x", Cp932("[Control]は名前として使用できません。"), IDC_ITEM_NAME},
      {";note", "\\x", Cp932(";noteは名前として使用できません。"), IDC_ITEM_NAME},
      {" lead", "\\x", Cp932(" leadは名前として使用できません。"), IDC_ITEM_NAME},
      {"two\nlines", "\\x", Cp932("two\nlinesは名前として使用できません。"), IDC_ITEM_NAME},
      {"CR\r", "\\x", Cp932("CR\rは名前として使用できません。"), IDC_ITEM_NAME},
      {"Dir", "\\x\r\n[Control]", plat::LoadString(50171), IDC_ITEM_VALUE},
      {"Dir", "", "", 0},
      {"Dir", "a=b;[c] \"q\"", "", 0},
      {Cp932("表示"), "\\x", "", 0},
  };
  // Each case starts from a fresh page holding XCURDIR, so the lowercase id shows that duplicates
  // are found regardless of case.
  for (const auto& c : cases) {
    ScriptedGeneral page{context};
    auto* existing = new CCommonDirItem();
    existing->SetName("XCURDIR");
    page.AddItem(existing);
    ui.messages.clear();
    ScriptedDirItem::script = {{c.id, c.dir}};
    // OnButtonAdd creates a ScriptedDirItem through CreateItem; on a refusal the page shows one
    // message and adds nothing.
    page.OnButtonAdd();
    if (c.message.empty()) {
      EXPECT_TRUE(ui.messages.empty()) << c.id;
      ASSERT_EQ(page.GetItemCount(), 2) << c.id;
      EXPECT_EQ(page.GetItemAt(1)->GetName(), c.id);
      EXPECT_EQ(page.GetItemAt(1)->GetValue(), c.dir);
    } else {
      ASSERT_EQ(ui.messages.size(), 1u) << c.id;
      // Only the start of the message is compared.
      EXPECT_EQ(ui.messages[0].substr(0, c.message.size()), c.message) << c.id;
      EXPECT_EQ(page.GetItemCount(), 1) << c.id;
    }
  }
}

TEST_F(GeneralProfileTest, AdvancedSettingsKeepTheSaveQuestionUntilWritten) {
  const std::string path = WriteFixture("g.ini", "[Directories]\r\nA=\\a\r\n");
  ScriptedGeneral page{context};
  page.OpenProfile(path);
  EXPECT_FALSE(page.IsModified());
  // The advanced settings' own flag alone makes the page count as modified.
  page.Advanced().SetModified(true);
  EXPECT_TRUE(page.IsModified());
  ui.answers = {false};  // "No": only the page's own flag is cleared
  page.SaveModified();
  EXPECT_TRUE(page.IsModified());
  ui.answers = {true};
  // Yes, with a path to save to, writes the profile and clears both flags.
  ui.savePath = path;
  page.SaveModified();
  EXPECT_FALSE(page.IsModified());
  // Another profile opened: the flag of the settings it replaced does not stay.
  page.Advanced().SetModified(true);
  page.OpenProfile(WriteFixture("other.ini", ""));
  EXPECT_FALSE(page.IsModified());
  // A write that fails keeps the flag.
  page.Advanced().SetModified(true);
  // The folder does not exist, so the write fails.
  EXPECT_FALSE(page.WriteProfile(dir + "/no-such-folder/g.ini"));
  EXPECT_TRUE(page.IsModified());
}

TEST_F(GeneralProfileTest, ControlTextsSetTheModifiedFlagWhenChanged) {
  ScriptedGeneral page{context};
  page.SetNetType("TCP/IP");
  page.SetSubnetMask("255.255.0.0");
  // UpdateData(FALSE) copies the values into the controls and UpdateData(TRUE) reads them back;
  // texts that read back unchanged leave the flag clear.
  page.UpdateData(FALSE);
  EXPECT_EQ(page.Fields().GetText(IDC_SUBNET_MASK), "255.255.0.0");
  ASSERT_TRUE(page.UpdateData(TRUE));
  EXPECT_FALSE(page.IsModified());
  // Changing a control's text is what sets the flag.
  page.Fields().SetText(IDC_NET_TYPE, "LANMAN");
  ASSERT_TRUE(page.UpdateData(TRUE));
  EXPECT_TRUE(page.IsModified());
  EXPECT_EQ(page.GetNetType(), "LANMAN");
}

TEST_F(GeneralProfileTest, WizardAsksForDirectoriesUntilTheUserStops) {
  {
    ScriptedGeneral page{context};  // the first Add cancelled: the page is skipped
    // With no script the first Add cancels, so PrepareWizardPage returns false without asking
    // anything.
    EXPECT_FALSE(page.PrepareWizardPage());
    EXPECT_TRUE(ui.questions.empty());
  }
  {
    ScriptedGeneral page{context};  // with an entry, a cancelled Add leads to the question again
    ScriptedDirItem::script = {{"A", "\\a"}};
    // A is added from the script and every later Add cancels on the empty script; the questions
    // take the answers Yes, Yes, No, and the No ends the loop after three questions.
    ui.answers = {true, true, false};
    ui.questions.clear();
    EXPECT_TRUE(page.PrepareWizardPage());
    EXPECT_EQ(Ids(page), std::vector<std::string>{"A"});
    EXPECT_EQ(ui.questions.size(), 3u);
  }
  {
    ScriptedGeneral page{context};
    // A page hidden in the wizard is skipped outright.
    page.SetHideInWizard(true);
    EXPECT_FALSE(page.PrepareWizardPage());
  }
}

}  // namespace
