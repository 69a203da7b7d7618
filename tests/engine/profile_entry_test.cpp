// A profile entry's dialog without a window: the entry runs through whatever the program
// installed for its windows, reads and checks controls through IDialogControls, and asks the
// user through IProfileUi. The advanced settings, a dialog model whose variables are entries,
// run the same way.
#include "profiles/transfer_file_item.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/string_table.h"
#include "profiles/advanced_dlg.h"
#include "profiles/item_dlg.h"
#include "profiles/variable_item.h"
#include "transfer/server_item.h"
#include "resources/resource_ids.h"

namespace {

// Controls kept in maps; a control listed in unholdable has text code page 932 cannot hold.
struct FakeControls : IDialogControls {
  std::map<int, std::string> texts;
  std::map<int, int> checks;
  std::set<int> unholdable;
  std::set<int> disabled;
  int focus = 0;

  bool HasControl(int id) const override { return texts.count(id) || checks.count(id); }
  bool GetText(int id, std::string& text) const override {
    if (unholdable.count(id)) return false;
    text = texts.at(id);
    return true;
  }
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  std::optional<int> GetCheck(int id) const override {
    auto it = checks.find(id);
    return it == checks.end() ? std::nullopt : std::optional<int>(it->second);
  }
  void SetCheck(int id, int checked) override {
    if (checks.count(id)) checks[id] = checked;
  }
  void Enable(int id, bool enable) override {
    if (enable) disabled.erase(id);
    else disabled.insert(id);
  }
  bool IsEnabled(int id) const override { return disabled.count(id) == 0; }
  void Show(int, bool) override {}
  void Focus(int id) override { focus = id; }
};

struct RecordingView : IItemDialogView {
  std::vector<int> ends;
  int changes = 0;
  void EndModal(int result) override { ends.push_back(result); }
  void StateChanged() override { ++changes; }
};

struct RecordingUi : IProfileUi {
  std::vector<std::string> messages;
  std::vector<IDialogControls*> parents;
  void ShowMessage(IDialogControls* parent, const std::string& text, const std::string&, Icon) override {
    messages.push_back(text);
    parents.push_back(parent);
  }
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override { return true; }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDOK; }
};

// Plays the window halves: binds the controls, lets the user act on them, ends the run. An entry's
// run goes to user, another dialog's (the advanced settings) to dialogUser.
struct ScriptedWindows : IDialogModelWindows {
  std::function<void(CItemDlg&, FakeControls&)> user;
  std::function<void(CDialogModel&, FakeControls&)> dialogUser;
  RecordingView view;
  RecordingView dialogView;
  FakeControls* controls = nullptr;
  int runs = 0;
  int sheets = 0;
  std::vector<std::vector<std::string>> confirmations;

  int RunDialog(CDialogModel& dialog) override {
    auto* item = dynamic_cast<CItemDlg*>(&dialog);
    return item ? RunEntry(*item) : RunOther(dialog);
  }
  int RunSheet(CDialogModel&) override { return ++sheets, IDCANCEL; }
  int ConfirmDeleteWithoutNote(IDialogControls*, const std::vector<std::string>& names) override {
    confirmations.push_back(names);
    return IDOK;
  }

  int RunEntry(CItemDlg& item) {
    ++runs;
    auto owned = std::make_unique<FakeControls>();
    controls = owned.get();
    for (int id : {IDC_ITEM_NAME, IDC_ITEM_VALUE, IDC_PATTERN, IDC_SERVER_ACCOUNT, IDC_SERVER_PASSWORD,
                   IDC_SERVER_PASSWORD_CONFIRM})
      controls->texts[id];
    for (int id : {IDC_ALL_FILES, IDC_USE_PATTERN, IDC_SUBDIRS, IDC_ENTRY_DETAILS}) controls->checks[id];
    item.BeginDialog(std::move(owned), &view);
    user(item, *controls);
    return item.FinishDialog();
  }
  int RunOther(CDialogModel& dialog) {
    auto owned = std::make_unique<FakeControls>();
    FakeControls& shown = *owned;
    for (int id : {IDC_DISCARD_SERVER, IDC_SERVER_PORT, IDC_COMMAND16, IDC_COMMAND32}) shown.texts[id];
    shown.checks[IDC_DISCARD_INI];
    dialog.BeginDialog(std::move(owned), &dialogView);
    dialogUser(dialog, shown);
    return dialog.FinishDialog();
  }
};

TEST(ProfileEntryWithoutWindow, NothingInstalledShowsNothingAndChangesNothing) {
  CTransferFileItem entry;
  entry.SetName("/src");
  EXPECT_EQ(entry.DoModal(), IDCANCEL);
  EXPECT_EQ(entry.GetName(), "/src");
  // The null questions answer No and Cancel.
  std::string path;
  IProfileUi& none = CProfileContext::None().Ui();
  EXPECT_FALSE(none.AskYesNo(nullptr, "?", "", IProfileUi::Icon::Question));
  EXPECT_FALSE(none.BrowseFile(nullptr, CFileDialogRequest(), path));
  EXPECT_EQ(none.ConfirmDelete(nullptr, {"a"}), IDCANCEL);
}

// An entry run through scripted windows, its questions recorded.
class ProfileEntryRun : public testing::Test {
 protected:
  ProfileEntryRun() {
    entry.SetContext(context);
    entry.SetName("/src");
    entry.SetValue("\\dst");
    entry.SetFilePattern("*.vrn");
  }
  RecordingUi ui;
  ScriptedWindows windows;
  const CProfileContext context{&ui, &windows};
  CTransferFileItem entry;
};

TEST_F(ProfileEntryRun, TheInstalledWindowsEditTheEntryThroughItsControls) {
  windows.user = [](CItemDlg& item, FakeControls& c) {
    // The entry filled the controls when the run began.
    EXPECT_EQ(c.texts[IDC_ITEM_NAME], "/src");
    EXPECT_EQ(c.texts[IDC_PATTERN], "*.vrn");
    EXPECT_EQ(c.checks[IDC_USE_PATTERN], 1);
    c.texts[IDC_ITEM_NAME] = "/other";
    c.checks[IDC_SUBDIRS] = 1;
    c.checks[IDC_ENTRY_DETAILS] = 1;
    static_cast<CTransferFileItem&>(item).OnDetailsClicked();
    EXPECT_TRUE(item.OnOK());
  };
  EXPECT_EQ(entry.EditModal(nullptr), IDOK);
  EXPECT_EQ(windows.runs, 1);
  EXPECT_EQ(windows.view.ends, std::vector<int>{IDOK});
  EXPECT_GE(windows.view.changes, 1);  // the details part was shown
  EXPECT_TRUE(entry.DetailsVisible());
  EXPECT_EQ(entry.GetSourceDir(), "/other");
  EXPECT_EQ(entry.GetSubdirectories(), 1);
  EXPECT_TRUE(ui.messages.empty());
  // After the run the fields keep the controls' last values.
  EXPECT_EQ(entry.Fields().GetText(IDC_ITEM_NAME), "/other");
  EXPECT_EQ(entry.Fields().GetControls(), nullptr);
}

TEST_F(ProfileEntryRun, TextTheControlsCannotHoldKeepsTheDialogOpenOnThatField) {
  windows.user = [&](CItemDlg& item, FakeControls& c) {
    c.unholdable.insert(IDC_ITEM_VALUE);
    EXPECT_FALSE(item.OnOK());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], plat::LoadString(IDS_BAD_CHARACTERS));
    EXPECT_EQ(ui.parents[0], &c);  // asked over the dialog's controls
    EXPECT_EQ(c.focus, IDC_ITEM_VALUE);
    EXPECT_TRUE(windows.view.ends.empty());
    item.OnCancel();
  };
  EXPECT_EQ(entry.DoModal(), IDCANCEL);
  EXPECT_EQ(windows.view.ends, std::vector<int>{IDCANCEL});
  EXPECT_EQ(entry.GetTargetDir(), "\\dst");
}

// The server job's own dialog runs without a window too: locked name, refused confirmation,
// stored fields; its property sheet is the installed windows' as well.
TEST_F(ProfileEntryRun, AServerIsEditedWithItsNameLockedAndAMismatchedPasswordRefused) {
  CServerItem server;
  server.SetContext(context);
  server.SetName("Srv1");
  server.SetValue("\\\\host\\share");
  windows.user = [&](CItemDlg& item, FakeControls& c) {
    EXPECT_EQ(c.texts[IDC_ITEM_NAME], "Srv1");
    EXPECT_FALSE(c.IsEnabled(IDC_ITEM_NAME));
    EXPECT_TRUE(c.IsEnabled(IDC_SERVER_PASSWORD));
    c.texts[IDC_SERVER_ACCOUNT] = "admin";
    c.texts[IDC_SERVER_PASSWORD] = "pw";
    c.texts[IDC_SERVER_PASSWORD_CONFIRM] = "pv";
    EXPECT_FALSE(item.OnOK());
    EXPECT_EQ(c.focus, IDC_SERVER_PASSWORD);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], plat::LoadString(IDS_PASSWORD_MISMATCH));
    c.texts[IDC_SERVER_PASSWORD_CONFIRM] = "pw";
    EXPECT_TRUE(item.OnOK());
  };
  EXPECT_EQ(server.EditWithNameLocked(), IDOK);
  EXPECT_EQ(server.GetAccount(), "admin");
  EXPECT_EQ(server.GetPassword(), "pw");
  EXPECT_FALSE(server.IsNameLocked());
  EXPECT_EQ(server.EditModal(nullptr), IDCANCEL);
  EXPECT_EQ(windows.sheets, 1);
}

class AdvancedSettingsRun : public ProfileEntryRun {
 protected:
  CAdvancedDlg advanced{context};
};

// A variable added through its own dialog (shown over the advanced settings) is what a command
// line may refer to; a reference to no variable keeps the dialog open on that line, and Cancel
// brings back the state the dialog was opened with.
TEST_F(AdvancedSettingsRun, VariablesAreAddedThroughTheirDialogAndReferencesCheckedBeforeOk) {
  IDialogControls* shown = nullptr;
  windows.user = [&](CItemDlg& item, FakeControls& c) {
    EXPECT_EQ(item.GetParentControls(), shown);
    c.texts[IDC_ITEM_NAME] = "Start32";
    c.texts[IDC_ITEM_VALUE] = "s32";
    item.OnOK();
  };
  windows.dialogUser = [&](CDialogModel& dialog, FakeControls& c) {
    shown = &c;
    EXPECT_EQ(c.checks[IDC_DISCARD_INI], 1);
    EXPECT_TRUE(c.disabled.count(IDC_DISCARD_SERVER));
    c.checks[IDC_DISCARD_INI] = 0;
    advanced.OnDiscardIniClicked();
    EXPECT_FALSE(c.disabled.count(IDC_DISCARD_SERVER));
    c.texts[IDC_COMMAND32] = "Tovex.exe /C `Start32`";
    EXPECT_FALSE(advanced.OnOK());  // Start32 is not defined yet
    EXPECT_EQ(c.focus, IDC_COMMAND32);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("Start32"), std::string::npos);
    EXPECT_EQ(ui.parents[0], &c);
    EXPECT_TRUE(windows.dialogView.ends.empty());
    advanced.OnAdd();
    EXPECT_TRUE(advanced.OnOK());
    EXPECT_EQ(dialog.GetModalResult(), IDOK);
  };
  EXPECT_EQ(advanced.DoModal(), IDOK);
  EXPECT_EQ(windows.runs, 1);
  EXPECT_EQ(windows.dialogView.ends, std::vector<int>{IDOK});
  EXPECT_EQ(advanced.GetCommandLine32(), "Tovex.exe /C `Start32`");
  EXPECT_EQ(advanced.GetDiscardIniMode(), 0);
  EXPECT_EQ(advanced.GetDefinedVariables(), (std::vector<std::pair<std::string, std::string>>{{"Start32", "s32"}}));
  EXPECT_TRUE(advanced.IsModified());

  // Deleted after the confirmation, then cancelled: the variable is back.
  windows.dialogUser = [&](CDialogModel&, FakeControls&) {
    advanced.GetListCtrl().SetItemSelected(0, true);
    advanced.OnDelete();
    EXPECT_EQ(advanced.GetListCtrl().GetItemCount(), 0);
    advanced.OnCancel();
  };
  EXPECT_EQ(advanced.DoModal(), IDCANCEL);
  EXPECT_EQ(windows.confirmations, std::vector<std::vector<std::string>>{{"Start32"}});
  EXPECT_EQ(advanced.GetDefinedVariables().size(), 1u);
}

TEST(DialogModelWithoutWindow, NothingInstalledShowsNothingAndDeletesNothing) {
  CAdvancedDlg advanced{CProfileContext::None()};
  advanced.AddDefaultVariable(29);  // the first default variable
  EXPECT_EQ(advanced.DoModal(), IDCANCEL);
  advanced.OnInitDialog();
  advanced.GetListCtrl().SetItemSelected(0, true);
  advanced.OnDelete();  // the confirmation answers Cancel
  EXPECT_EQ(advanced.GetListCtrl().GetItemCount(), 1);
}

}  // namespace
