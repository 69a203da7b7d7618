// The advanced settings without a window: the file's keys, the Discard.ini mode, variable
// references, and the dialog's OK, Cancel, Undo and defaults as a user drives them.
#include "profiles/advanced_dlg.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "profiles/variable_item.h"
#include "tests/support/test_env.h"

namespace {

using testenv::Cp932;
using Vars = std::vector<std::pair<std::string, std::string>>;

// Keeps the text and caption of every message so tests can compare exact lists. Tests clear only
// messages between cases, so captions keep growing; that is why they read captions.back() or
// captions[0] after a clear. The other prompts answer No, no file and OK.
class RecordingUi : public IProfileUi {
 public:
  void ShowMessage(IDialogControls*, const std::string& text, const std::string& caption, Icon) override {
    messages.push_back(text);
    captions.push_back(caption);
  }
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override { return false; }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDOK; }
  std::vector<std::string> messages, captions;
};

// The dialog as a user drives it: each variable dialog takes the next scripted name and
// expression (none left: Cancel), the delete confirmation answers OK.
class TestAdvancedDlg : public CAdvancedDlg {
 public:
  explicit TestAdvancedDlg(const CProfileContext& context) : CAdvancedDlg(context) {}
  // A queue read from the front. Each OnAdd or OnEdit that opens a variable dialog uses up one
  // name and expression pair.
  std::deque<std::pair<std::string, std::string>> typed;
  // The names last passed to ConfirmDelete, so a test can check what the delete asked about.
  std::vector<std::string> confirmed;

  // Runs OnInitDialog, which fills the controls and list from the dialog's stored state. Tests
  // call it again after OK or Cancel to reopen the same dialog.
  void Open() { OnInitDialog(); }
  // Sets the selected state of every row, clearing rows that do not match, so an earlier selection
  // never carries into OnEdit or OnDelete.
  void Select(const std::string& name) {
    for (int r = 0; r < GetListCtrl().GetItemCount(); ++r)
      GetListCtrl().SetItemSelected(r, GetListCtrl().GetItemText(r, 0) == name);
  }
  // The first-column texts in list order, which is the order the tests expect the variables in.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int r = 0; r < GetListCtrl().GetItemCount(); ++r) out.push_back(GetListCtrl().GetItemText(r, 0));
    return out;
  }

 protected:
  // The owner is set before the early return, so the item is tied to the dialog even when
  // cancelled. The scripted name and expression go through DoDataExchange(TRUE), the same check a
  // user's OK gets. A refused entry comes back as IDCANCEL, with its message sent through the
  // recording UI.
  int EditVariable(CVariableItem* item) override {
    item->SetOwnerDlg(this);
    if (typed.empty()) return IDCANCEL;
    auto [name, expression] = typed.front();
    typed.pop_front();
    item->Fields().SetText(IDC_ITEM_NAME, name);
    item->Fields().SetText(IDC_ITEM_VALUE, expression);
    return item->DoDataExchange(TRUE) ? IDOK : IDCANCEL;
  }
  // Records the names and always confirms, so OnDelete goes ahead without any prompt.
  int ConfirmDelete(const std::vector<std::string>& names) override {
    confirmed = names;
    return IDOK;
  }
};

// Each test gets its own temporary folder. The shared counter gives every fixture and written file
// a distinct name, for example f1.ini and then w2.ini.
class AdvancedDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testenv::MakeTempDir("advanced"); }
  std::string Fixture(const std::string& bytes) {
    const std::string path = dir + "/f" + std::to_string(++files) + ".ini";
    testenv::WriteFileBytes(path, bytes);
    return path;
  }
  // Writes through WriteProfile and loads the result back. EXPECT_EQ rather than ASSERT_EQ lets
  // the file still be read, and its keys checked, after a bad return.
  plat::IniFile Written(CAdvancedDlg& dlg) {
    const std::string path = dir + "/w" + std::to_string(++files) + ".ini";
    EXPECT_EQ(dlg.WriteProfile(path), 1);
    plat::IniFile ini;
    ini.Load(path);
    return ini;
  }
  CDialogFields& F(CAdvancedDlg& d) { return d.Fields(); }

  std::string dir;
  int files = 0;
  RecordingUi ui;
  // Declared after ui, so ui is already built when its address is stored, since members are
  // initialised in declaration order.
  const CProfileContext context{&ui};
};

// The Control keys refer to variables in backquotes, and DiscardServer is spelt in upper case on
// purpose. The Variables keys fix the list order Start16, Start32, DiscardServer, ServerPort.
constexpr const char* kProfile =
    "[Control]\r\nDiscardServer=`DISCARDSERVER`\r\nServerPort=`ServerPort`\r\n"
    "CommandLine=Tovex.exe qzbat16r.tvb /C `Start16`\r\nCommandLine32=Tovex.exe qzbat32.tvb /C `Start32`\r\n"
    "[Variables]\r\nStart16=s16\r\nStart32=s32\r\nDiscardServer=d\r\nServerPort=p\r\n";

// ReadProfile sets Discard.ini mode 1 even though the file writes the reference as `DISCARDSERVER`
// and the variable is DiscardServer, so the mode check ignores case. Unchecking the box clears and
// enables both texts. Checking it again refills them in the dialog's own spelling, `DiscardServer`
// and `ServerPort`. A plain host name gives mode 0 and is kept as it is.
TEST_F(AdvancedDlgTest, DiscardIniModeFromTheFileIgnoringCaseAndFromTheCheckBox) {
  TestAdvancedDlg dlg{context};
  dlg.ReadProfile(Fixture(kProfile));
  EXPECT_EQ(dlg.GetDiscardIniMode(), 1);
  EXPECT_EQ(dlg.GetCommandLine16(), "Tovex.exe qzbat16r.tvb /C `Start16`");  // CommandLine is the 16-bit one
  EXPECT_EQ(dlg.GetCommandLine32(), "Tovex.exe qzbat32.tvb /C `Start32`");
  dlg.Open();
  EXPECT_EQ(F(dlg).GetCheck(IDC_DISCARD_INI), 1);
  EXPECT_FALSE(F(dlg).IsEnabled(IDC_DISCARD_SERVER));
  EXPECT_FALSE(F(dlg).IsEnabled(IDC_SERVER_PORT));
  EXPECT_EQ(F(dlg).GetText(IDC_COMMAND16), dlg.GetCommandLine16());
  EXPECT_EQ(dlg.Rows(), (std::vector<std::string>{"Start16", "Start32", "DiscardServer", "ServerPort"}));

  F(dlg).SetCheck(IDC_DISCARD_INI, 0);
  dlg.OnDiscardIniClicked();
  EXPECT_TRUE(F(dlg).IsEnabled(IDC_DISCARD_SERVER));
  EXPECT_EQ(F(dlg).GetText(IDC_DISCARD_SERVER), "");
  EXPECT_EQ(F(dlg).GetText(IDC_SERVER_PORT), "");
  F(dlg).SetCheck(IDC_DISCARD_INI, 1);
  dlg.OnDiscardIniClicked();
  EXPECT_FALSE(F(dlg).IsEnabled(IDC_SERVER_PORT));
  EXPECT_EQ(F(dlg).GetText(IDC_DISCARD_SERVER), "`DiscardServer`");
  EXPECT_EQ(F(dlg).GetText(IDC_SERVER_PORT), "`ServerPort`");

  TestAdvancedDlg other{context};
  other.ReadProfile(Fixture("[Control]\r\nDiscardServer=host1\r\n"));
  EXPECT_EQ(other.GetDiscardIniMode(), 0);
  EXPECT_EQ(other.GetDiscardServer(), "host1");
}

// Each port text maps to the ServerPort value written. "ftp : 21" keeps " 21", everything after
// the first colon with its space. "a:b:c" keeps "b:c". Text with no colon, "smtp 25", is written
// whole. Nothing after the colon, or an empty text, leaves the key out. An empty 32-bit command
// line leaves CommandLine32 out, and with no variables there is no Variables section.
TEST_F(AdvancedDlgTest, KeysWritten) {
  const struct {
    const char* port;
    std::optional<std::string> value;
  } ports[] = {{"ftp : 21", " 21"},  {"smtp 25", "smtp 25"}, {"http :", std::nullopt},
               {"", std::nullopt},    {"a:b:c", "b:c"},        {":", std::nullopt}};
  for (const auto& p : ports) {
    TestAdvancedDlg dlg{context};
    dlg.Open();
    F(dlg).SetCheck(IDC_DISCARD_INI, 0);
    dlg.OnDiscardIniClicked();
    F(dlg).SetText(IDC_DISCARD_SERVER, "host");
    F(dlg).SetText(IDC_SERVER_PORT, p.port);
    F(dlg).SetText(IDC_COMMAND16, "run16");
    F(dlg).SetText(IDC_COMMAND32, "");
    ASSERT_TRUE(dlg.OnOK()) << p.port;
    plat::IniFile ini = Written(dlg);
    EXPECT_EQ(ini.Get("Control", "ServerPort"), p.value) << p.port;
    EXPECT_EQ(ini.Get("Control", "DiscardServer"), "host");
    EXPECT_EQ(ini.Get("Control", "CommandLine"), "run16");
    EXPECT_EQ(ini.Get("Control", "CommandLine32"), std::nullopt);
    EXPECT_FALSE(ini.HasSection("Variables"));
  }
}

// Each case adds "Added" before the failing OK, to show that the failure commits nothing. The
// command lines stay empty, the new variable is still new, and Cancel removes it. `defined` passes
// against Defined, so references ignore case. An unclosed backquote gives its own message quoting
// the whole parameter, and "``" reports an empty name.
TEST_F(AdvancedDlgTest, ReferencesToUndefinedVariablesAreRefusedBeforeAnythingIsCommitted) {
  struct Case {
    int field;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {IDC_COMMAND32, "Tovex.exe qzbat32.tvb /C `Start32`", Cp932("Start32は変数として定義されていません。")},
      {IDC_COMMAND16, "a `Defined` b `Missing", Cp932("パラメータにバッククォーテーション(`)が足りません。\nパラメータ : a `Defined` b `Missing")},
      {IDC_COMMAND16, "``", Cp932("は変数として定義されていません。")},
      {IDC_DISCARD_SERVER, "`defined` `Other`", Cp932("Otherは変数として定義されていません。")},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    TestAdvancedDlg dlg{context};
    dlg.ReadProfile(Fixture("[Variables]\r\nDefined=1\r\n"));
    dlg.Open();
    dlg.typed = {{"Added", "x"}};
    dlg.OnAdd();
    F(dlg).SetText(c.field, c.text);
    EXPECT_FALSE(dlg.OnOK()) << c.text;
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    // Every reference message carries the same caption string.
    EXPECT_EQ(ui.captions.back(), plat::LoadString(36));
    EXPECT_EQ(F(dlg).GetFocusId(), c.field);
    // Nothing was stored; Cancel then takes back the variable added before the failed OK.
    EXPECT_EQ(dlg.GetCommandLine16(), "");
    EXPECT_EQ(dlg.GetCommandLine32(), "");
    EXPECT_TRUE(dlg.GetVariable(1)->IsNew());
    dlg.OnCancel();
    EXPECT_EQ(dlg.GetDefinedVariables(), (Vars{{"Defined", "1"}}));
    EXPECT_FALSE(dlg.IsModified());
  }
}

// In Discard.ini mode the fixed texts are references too: OK needs both variables.
TEST_F(AdvancedDlgTest, DiscardIniModeNeedsItsTwoVariables) {
  // The profile's Variables section is replaced by each case's list. The message names the
  // reference as the Control key writes it, here DISCARDSERVER, and focus goes to that field. In
  // the last case both names differ only in case, so OK passes.
  const struct {
    const char* variables;
    int focus;
    std::string message;
  } cases[] = {
      {"Start16=s16\r\nStart32=s32\r\n", IDC_DISCARD_SERVER, Cp932("DISCARDSERVERは変数として定義されていません。")},
      {"Start16=s16\r\nStart32=s32\r\nDiscardServer=d\r\n", IDC_SERVER_PORT,
       Cp932("ServerPortは変数として定義されていません。")},
      {"Start16=s16\r\nStart32=s32\r\ndiscardserver=d\r\nSERVERPORT=p\r\n", 0, ""},
  };
  for (const auto& c : cases) {
    ui.messages.clear();
    TestAdvancedDlg dlg{context};
    std::string profile = kProfile;
    // Keeps everything before the Variables section, so the Control keys stay as in kProfile.
    profile = profile.substr(0, profile.find("[Variables]")) + "[Variables]\r\n" + c.variables;
    dlg.ReadProfile(Fixture(profile));
    dlg.Open();
    ASSERT_EQ(F(dlg).GetCheck(IDC_DISCARD_INI), 1);
    if (c.message.empty()) {
      EXPECT_TRUE(dlg.OnOK()) << c.variables;
      EXPECT_TRUE(ui.messages.empty());
      continue;
    }
    EXPECT_FALSE(dlg.OnOK()) << c.variables;
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(F(dlg).GetFocusId(), c.focus);
  }
}

// A fresh dialog starts in Discard.ini mode and its OK raises no message. DiscardServer is written
// as its reference, while the port text, never set, leaves no key.
TEST_F(AdvancedDlgTest, AFreshDialogClosesWithOk) {
  TestAdvancedDlg dlg{context};
  dlg.Open();
  EXPECT_EQ(F(dlg).GetCheck(IDC_DISCARD_INI), 1);
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_TRUE(ui.messages.empty());
  plat::IniFile ini = Written(dlg);
  EXPECT_EQ(ini.Get("Control", "DiscardServer"), "`DiscardServer`");
  EXPECT_EQ(ini.Get("Control", "ServerPort"), std::nullopt);  // the port text was never set
}

// The rename shows in row 1 at once. OK then refuses it because CommandLine32 still refers to
// Start32, and focus goes to that field. Cancel restores every name and value and leaves nothing
// modified.
TEST_F(AdvancedDlgTest, RenamingAReferencedVariableIsRefusedAndCancelBringsTheNameBack) {
  TestAdvancedDlg dlg{context};
  dlg.ReadProfile(Fixture(kProfile));
  dlg.Open();
  dlg.Select("Start32");
  dlg.typed = {{"Start64", "s64"}};
  dlg.OnEdit();
  EXPECT_EQ(dlg.Rows()[1], "Start64");
  EXPECT_FALSE(dlg.OnOK());
  EXPECT_EQ(ui.messages, std::vector<std::string>{Cp932("Start32は変数として定義されていません。")});
  EXPECT_EQ(F(dlg).GetFocusId(), IDC_COMMAND32);
  dlg.OnCancel();
  EXPECT_EQ(dlg.GetDefinedVariables(),
            (Vars{{"Start16", "s16"}, {"Start32", "s32"}, {"DiscardServer", "d"}, {"ServerPort", "p"}}));
  EXPECT_FALSE(dlg.IsModified());
}

// Refused names are a case-insensitive duplicate, an empty name, a name with '=' or brackets, and
// an expression with a line break. The double-byte name is accepted even though its expression
// holds '=', quotes and ';'. Messages are compared only by their start, so extra text after it is
// allowed.
TEST_F(AdvancedDlgTest, NamesAreRefusedAsTheFileCannotHoldThemOrAsDuplicatesIgnoringCase) {
  const struct {
    std::string name, expression, message;
  } cases[] = {{"start32", "x", Cp932("start32は既に設定されています。")},
               {"", "x", plat::LoadString(24)},
               {"a=b", "x", Cp932("a=bは名前として使用できません。")},
               {"[Control]", "x", Cp932("[Control]は名前として使用できません。")},
               {"ok", "line\nbreak", plat::LoadString(50171)},
               {Cp932("変数"), "a != b ? \"=\" : ';'", ""}};
  for (const auto& c : cases) {
    ui.messages.clear();
    TestAdvancedDlg dlg{context};
    dlg.ReadProfile(Fixture(kProfile));
    dlg.Open();
    dlg.typed = {{c.name, c.expression}};
    dlg.OnAdd();
    if (c.message.empty()) {
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(dlg.GetVariableCount(), 5);
      EXPECT_TRUE(dlg.IsModified());
    } else {
      ASSERT_EQ(ui.messages.size(), 1u) << c.name;
      EXPECT_EQ(ui.messages[0].substr(0, c.message.size()), c.message);
      EXPECT_EQ(ui.captions[0], plat::LoadString(54));
      EXPECT_EQ(dlg.GetVariableCount(), 4) << c.name;
    }
  }
}

// RestoreDefaults shows six default variables. OnUndo returns to the state of the last OK, here
// the profile as read, including the unchecked box because DiscardServer was a plain host.
// Defaults followed by OK replace the stored variables, so the count is 6, not 7.
TEST_F(AdvancedDlgTest, DefaultsThenOkOrUndo) {
  TestAdvancedDlg dlg{context};
  dlg.ReadProfile(Fixture("[Control]\r\nDiscardServer=host\r\nCommandLine=c16\r\n[Variables]\r\nMine=1\r\n"));
  dlg.Open();
  dlg.RestoreDefaults();
  EXPECT_EQ(dlg.Rows(), (std::vector<std::string>{"Start16", "Start32", "ThisShareName", "ThisServerName",
                                                  "DiscardServer", "ServerPort"}));
  dlg.OnUndo();  // the last OK's variables and texts
  EXPECT_EQ(dlg.Rows(), std::vector<std::string>{"Mine"});
  EXPECT_EQ(F(dlg).GetText(IDC_DISCARD_SERVER), "host");
  EXPECT_EQ(F(dlg).GetText(IDC_COMMAND16), "c16");
  EXPECT_EQ(F(dlg).GetCheck(IDC_DISCARD_INI), 0);
  EXPECT_FALSE(dlg.IsModified());

  dlg.RestoreDefaults();
  ASSERT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.GetVariableCount(), 6);  // "Mine" is gone from the array, not only hidden
  plat::IniFile ini = Written(dlg);
  EXPECT_EQ(ini.KeyNames("Variables"), (std::vector<std::string>{"Start16", "Start32", "ThisShareName",
                                                                  "ThisServerName", "DiscardServer", "ServerPort"}));
  EXPECT_EQ(ini.Get("Variables", "ThisServerName"),
            "KwGetToken(ThisShareName,1,\"/\") != \"\" ? KwGetToken(ThisShareName,0,\"/\") : "
            "KwGetToken(ThisShareName,1,\"\\\");");
  EXPECT_EQ(ini.Get("Control", "DiscardServer"), "`DiscardServer`");
  EXPECT_EQ(ini.Get("Control", "ServerPort"), "`ServerPort`");
  EXPECT_EQ(ini.Get("Control", "CommandLine"), "Tovex.exe qzbat16r.tvb /C `Start16`");
  EXPECT_EQ(ini.Get("Control", "CommandLine32"), "Tovex.exe qzbat32.tvb /C `Start32`");
}

// Cancel brings a deletion back, but OK commits it. IsModified then stays true across a later
// Cancel until WriteProfile clears it.
TEST_F(AdvancedDlgTest, DeletedVariablesStayDeletedAfterOkAndComeBackOnlyOnCancel) {
  TestAdvancedDlg dlg{context};
  dlg.ReadProfile(Fixture("[Variables]\r\nA=1\r\nB=2\r\n"));
  // Deleted, then Cancel: it comes back.
  dlg.Open();
  dlg.Select("A");
  dlg.OnDelete();
  EXPECT_EQ(dlg.confirmed, std::vector<std::string>{"A"});
  EXPECT_EQ(dlg.Rows(), std::vector<std::string>{"B"});
  dlg.OnCancel();
  EXPECT_EQ(dlg.GetDefinedVariables(), (Vars{{"A", "1"}, {"B", "2"}}));
  // Deleted, then OK: gone from the list and from the file, also after a later Cancel.
  dlg.Open();
  dlg.Select("A");
  dlg.OnDelete();
  ASSERT_TRUE(dlg.OnOK());
  EXPECT_TRUE(dlg.IsModified());
  dlg.Open();
  dlg.OnCancel();
  EXPECT_EQ(dlg.GetDefinedVariables(), (Vars{{"B", "2"}}));
  EXPECT_TRUE(dlg.IsModified());  // the change made with OK is still unsaved
  plat::IniFile ini = Written(dlg);
  EXPECT_EQ(ini.KeyNames("Variables"), std::vector<std::string>{"B"});
  EXPECT_FALSE(dlg.IsModified());
  // Two added and both deleted: neither stays in the array.
  dlg.Open();
  dlg.typed = {{"N1", "1"}, {"N2", "2"}};
  dlg.OnAdd();
  dlg.OnAdd();
  // Selects exactly the two rows whose names start with 'N', leaving B unselected.
  for (int r = 0; r < dlg.GetListCtrl().GetItemCount(); ++r)
    dlg.GetListCtrl().SetItemSelected(r, dlg.GetListCtrl().GetItemText(r, 0)[0] == 'N');
  dlg.OnDelete();
  ASSERT_TRUE(dlg.OnOK());
  // The two added and then deleted leave only B.
  EXPECT_EQ(dlg.GetVariableCount(), 1);
}

// ReadProfile drops what an earlier OK added and clears the modified state. A missing file leaves
// zero variables and mode 0.
TEST_F(AdvancedDlgTest, AnotherProfileShowsOnlyItsOwnVariables) {
  TestAdvancedDlg dlg{context};
  dlg.ReadProfile(Fixture("[Variables]\r\nA=1\r\n"));
  dlg.Open();
  dlg.typed = {{"Typed", "t"}};
  dlg.OnAdd();
  ASSERT_TRUE(dlg.OnOK());
  dlg.ReadProfile(Fixture("[Variables]\r\nX=9\r\n"));
  EXPECT_FALSE(dlg.IsModified());
  dlg.Open();
  EXPECT_EQ(dlg.Rows(), std::vector<std::string>{"X"});
  dlg.ReadProfile(dir + "/missing.ini");
  EXPECT_EQ(dlg.GetVariableCount(), 0);
  EXPECT_EQ(dlg.GetDiscardIniMode(), 0);
}

// With no window and reporting off, CheckReferences shows no message. It returns 1 when every
// reference is defined, ignoring case, and 0 otherwise. "`a` and `A`" gives 1 because both match
// A, "`b`" gives 0, and the unclosed "`A" also gives 0.
TEST_F(AdvancedDlgTest, CheckReferencesWithoutReport) {
  TestAdvancedDlg dlg{context};
  dlg.ReadProfile(Fixture("[Variables]\r\nA=1\r\n"));
  // 0x60 as the trail byte of a double-byte character is no backquote.
  const std::string trail = "\x83\x60";
  EXPECT_EQ(dlg.CheckReferences(nullptr, "x " + trail + " y", false), 1);
  EXPECT_EQ(dlg.CheckReferences(nullptr, "`a` and `A`", false), 1);
  EXPECT_EQ(dlg.CheckReferences(nullptr, "`b`", false), 0);
  EXPECT_EQ(dlg.CheckReferences(nullptr, "`A", false), 0);
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
