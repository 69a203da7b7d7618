/*
 * Drives the server-list dialog and the server profile page without any real window. `RecordingUi`
 * stands in for the profile UI and logs every message and question. `TestServer` replaces a
 * server's own dialogs with counters, and `NoAppResources` supplies empty images and folders. Each
 * test builds its dialog or page from one `CProfileContext`, fills the entry fields through
 * `Fill`, then calls the handlers in user order: `OnInitDialog` first, then Add, Apply, Edit or
 * Delete, then OK or Cancel. The fixture points `XDG_CONFIG_HOME` at a fresh temporary folder for
 * every test, so anything kept under it stays within that test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/password_protection.h"
#include "platform/string_table.h"
#include "profiles/config_server.h"
#include "profiles/server_list_dlg.h"
#include "tests/support/test_env.h"
#include "transfer/server_item.h"

namespace {
using Dlg = CServerListDlg;

// Records what the dialogs show and answers their questions.
struct RecordingUi : IProfileUi {
  // One entry per `ShowMessage` or `AskYesNo` call, kept in call order; tests compare all three
  // parts against what the dialog should show.
  struct Message {
    std::string text, caption;
    Icon icon;
  };
  void ShowMessage(IDialogControls*, const std::string& text, const std::string& caption, Icon icon) override {
    messages.push_back({text, caption, icon});
  }
  // Questions go into the same log as plain messages, so `LastText` also covers them; the answer
  // is always `answerYes`, whatever default the caller passes.
  bool AskYesNo(IDialogControls*, const std::string& text, const std::string& caption, Icon icon, bool) override {
    messages.push_back({text, caption, icon});
    return answerYes;
  }
  // Always reports a cancelled file dialog and leaves the path untouched.
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
  // Keeps the offered names for inspection and always confirms, so every delete the dialog asks
  // about goes through.
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>& names) override {
    deleteNames = names;
    return IDOK;
  }
  // Returns an empty string when nothing was shown, so a comparison needs no size check first.
  std::string LastText() const { return messages.empty() ? std::string() : messages.back().text; }
  std::vector<Message> messages;
  std::vector<std::string> deleteNames;
  bool answerYes = true;
};

// A server whose own dialogs answer without a window.
struct TestServer : CServerItem {
  TestServer(const std::string& name, const std::string& share) {
    SetName(name);
    SetValue(share);
  }
  // Counts the run and accepts without changing anything.
  int DoModal() override {
    ++runs;
    return IDOK;
  }
  // The server's property sheet.
  int EditModal(CConfig* pOwner) override {
    // `EditModal` and `DoModal` share the `runs` counter, so a test sees one count whichever of
    // the two a page opens.
    SetOwnerPage(pOwner);
    ++runs;
    return IDOK;
  }
  // Counted apart from `runs` and sets the account to "edited", so a caller can tell this path was
  // taken.
  int EditWithNameLocked() override {
    ++lockedRuns;
    SetAccount("edited");
    return IDOK;
  }
  int runs = 0, lockedRuns = 0;
};

// No application object in these tests: no images, no folders.
struct NoAppResources : IConfigAppResources {
  // Returns -1 for every image index and empty strings for both profile folders.
  int GetSmallImagePos(int) const override { return -1; }
  std::string GetProfileDir() const override { return ""; }
  std::string GetLocalProfileDir() const override { return ""; }
};

class ServerListDlgTest : public ::testing::Test {
 protected:
  // Saves the current `XDG_CONFIG_HOME`, or an empty string when it is unset, before pointing it
  // at a new temporary folder.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    saved_ = old ? old : "";
    setenv("XDG_CONFIG_HOME", testenv::MakeTempDir("cfgsrv").c_str(), 1);
  }
  // Restores the saved value; a variable that was unset before comes back set to the empty string.
  void TearDown() override {
    setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
  }

  // Writes all five entry fields on every call, so each call overwrites whatever a previous `Fill`
  // or Add left. The defaults give account "u" and matching passwords "pw".
  static void Fill(Dlg& dlg, const std::string& name, const std::string& share, const std::string& account = "u",
                   const std::string& password = "pw", const std::string& confirm = "pw") {
    dlg.Fields().SetText(IDC_SRVLIST_SERVER_NAME, name);
    dlg.Fields().SetText(IDC_SHARE_NAME, share);
    dlg.Fields().SetText(IDC_SRVLIST_ACCOUNT, account);
    dlg.Fields().SetText(IDC_SRVLIST_PASSWORD, password);
    dlg.Fields().SetText(IDC_SRVLIST_PASSWORD_CONFIRM, confirm);
  }
  // Joins columns 0 to 2 with "|", as name, full share path and account; for example,
  // "SRV2|\\\\SRV2\\DATA|u".
  static std::string Row(Dlg& dlg, int row) {
    CConfigListCtrl& l = dlg.GetServerList();
    return l.GetItemText(row, 0) + "|" + l.GetItemText(row, 1) + "|" + l.GetItemText(row, 2);
  }

  NoAppResources resources_;
  RecordingUi ui_;
  // Holds pointers to `ui_` and `resources_`, which live as long as the fixture, so every dialog
  // and page built from it reports to the same recorder.
  const CProfileContext context_{&ui_, nullptr, &resources_};
  std::string saved_;
};

TEST_F(ServerListDlgTest, AddModeAddsServersAndReturnsThemOnOk) {
  Dlg dlg{context_};
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.GetCaption(), *plat::cp932::FromUtf8("サーバーの追加"));
  // Adding clears the server-name field so the next server can be typed straight away.
  Fill(dlg, "SRV1", "DATA");
  dlg.OnAdd();
  EXPECT_EQ(dlg.Fields().GetText(IDC_SRVLIST_SERVER_NAME), "");
  EXPECT_EQ(dlg.Fields().GetText(IDC_SHARE_NAME), "DATA");  // kept for the next server
  dlg.Fields().SetText(IDC_SRVLIST_SERVER_NAME, "SRV2");
  dlg.OnAdd();
  ASSERT_EQ(dlg.GetServerList().GetItemCount(), 2);
  // The share column is built from the row's server name and the typed share: "SRV2" and "DATA"
  // give "\\\\SRV2\\DATA".
  EXPECT_EQ(Row(dlg, 1), "SRV2|\\\\SRV2\\DATA|u");
  EXPECT_TRUE(ui_.messages.empty());

  // With rows present, OK closes at once and exposes one result per row, in row order.
  EXPECT_TRUE(dlg.OnOK());
  ASSERT_EQ(dlg.GetResultCount(), 2);
  EXPECT_EQ(dlg.GetResult(0)->GetName(), "SRV1");
  EXPECT_EQ(dlg.GetResult(1)->GetShare(), "\\\\SRV2\\DATA");
  EXPECT_EQ(dlg.GetResult(1)->GetPassword(), "pw");
  // The new servers go to the caller whole and in row order; the dialog keeps none of them.
  CServerItem* first = dlg.GetResult(0);
  const std::vector<std::unique_ptr<CServerItem>> taken = dlg.TakeAddedServers();
  ASSERT_EQ(taken.size(), 2u);
  // The pointer taken matches the one `GetResult` returned, so ownership moved without a copy.
  EXPECT_EQ(taken[0].get(), first);
  EXPECT_EQ(taken[1]->GetName(), "SRV2");
  EXPECT_EQ(dlg.GetResultCount(), 0);
}

TEST_F(ServerListDlgTest, EntryChecksRefuseWithMessageAndFocus) {
  struct Case {
    std::string name, share, account, password, confirm;
    unsigned messageId;
    int focus;
  };
  // Each case breaks exactly one thing; the table pairs it with the string id whose text must
  // appear and the control that must get focus.
  const Case cases[] = {
      {"S", "", "u", "pw", "pw", 13, IDC_SHARE_NAME},
      {"S", "D", "u", "pw", "PW", 10, IDC_SRVLIST_PASSWORD},
      {"", "D", "u", "pw", "pw", 12, IDC_SRVLIST_SERVER_NAME},
      {"#S", "D", "u", "pw", "pw", 50130, IDC_SRVLIST_SERVER_NAME},
      {"S\tT", "D", "u", "pw", "pw", 50001, IDC_SRVLIST_SERVER_NAME},
      {"S", "D\n", "u", "pw", "pw", 50001, IDC_SHARE_NAME},
      {"S", "D", "u\r", "pw", "pw", 50001, IDC_SRVLIST_ACCOUNT},
  };
  // A fresh dialog per case keeps rows from carrying over; clearing the log after init leaves only
  // the refusal to count.
  for (const Case& c : cases) {
    Dlg dlg{context_};
    dlg.OnInitDialog();
    ui_.messages.clear();
    Fill(dlg, c.name, c.share, c.account, c.password, c.confirm);
    dlg.OnAdd();
    EXPECT_EQ(dlg.GetServerList().GetItemCount(), 0) << c.messageId;
    ASSERT_EQ(ui_.messages.size(), 1u) << c.messageId;
    EXPECT_EQ(ui_.messages[0].text, plat::LoadString(c.messageId));
    EXPECT_EQ(ui_.messages[0].caption, dlg.GetCaption());
    EXPECT_EQ(ui_.messages[0].icon, IProfileUi::Icon::Error);
    // The refusal moves focus to the field that caused it.
    EXPECT_EQ(dlg.Fields().GetFocusId(), c.focus) << c.messageId;
    dlg.OnCancel();
  }
}

TEST_F(ServerListDlgTest, DuplicatesInListAndPageAreRefusedAndChecksStayOn) {
  CConfigServer page{context_};
  page.AddItem(new TestServer("SRV1", "\\\\SRV1\\x"));
  Dlg dlg{context_};
  // Giving the dialog the page makes its duplicate search cover the page's servers as well as its
  // own rows.
  dlg.SetOwnerPage(&page);
  dlg.OnInitDialog();
  const std::string alreadySet = plat::LoadString(38);
  Fill(dlg, "A", "D");
  dlg.OnAdd();
  // "a" repeats the row "A" in all but case and is refused.
  Fill(dlg, "a", "D");
  dlg.OnAdd();
  // The message is string 38 formatted with the name exactly as it was typed, not as stored.
  EXPECT_EQ(ui_.LastText(), plat::FormatMessage(alreadySet, {std::string("a")}));
  // "srv1" collides with the page's "SRV1" entry, not with a row.
  Fill(dlg, "srv1", "D");
  dlg.OnAdd();
  EXPECT_EQ(ui_.LastText(), plat::FormatMessage(alreadySet, {std::string("srv1")}));
  // Only the first entry, "A", was added.
  EXPECT_EQ(dlg.GetServerList().GetItemCount(), 1);
  // After the duplicate search the password check still runs.
  Fill(dlg, "B", "D", "u", "one", "two");
  dlg.OnAdd();
  EXPECT_EQ(ui_.LastText(), plat::LoadString(10));
  EXPECT_EQ(dlg.GetServerList().GetItemCount(), 1);
  dlg.OnCancel();
  EXPECT_EQ(dlg.GetResultCount(), 0);
}

TEST_F(ServerListDlgTest, ApplyGivesEverySelectedRowItsOwnServerName) {
  Dlg dlg{context_};
  dlg.OnInitDialog();
  for (const char* name : {"S1", "S2", "S3"}) {
    Fill(dlg, name, "OLD");
    dlg.OnAdd();
  }
  Fill(dlg, "", "PUB", "admin", "new", "new");
  // With no row selected, Apply shows string 148 with an information icon rather than an error.
  dlg.OnApply();
  EXPECT_EQ(ui_.LastText(), plat::LoadString(148));  // nothing selected
  EXPECT_EQ(ui_.messages.back().icon, IProfileUi::Icon::Information);
  dlg.GetServerList().SetItemSelected(0, true);
  dlg.GetServerList().SetItemSelected(1, true);
  ui_.messages.clear();
  // Only the share and account of the selected rows change, and each row's share is rebuilt on
  // that row's own server name: PUB becomes \\\\S1\\PUB and \\\\S2\\PUB.
  dlg.OnApply();  // no server name needed
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(Row(dlg, 0), "S1|\\\\S1\\PUB|admin");
  EXPECT_EQ(Row(dlg, 1), "S2|\\\\S2\\PUB|admin");
  EXPECT_EQ(Row(dlg, 2), "S3|\\\\S3\\OLD|u");
  // An empty share is refused in Apply with the same string as in Add.
  Fill(dlg, "", "", "admin", "new", "new");
  dlg.OnApply();
  EXPECT_EQ(ui_.LastText(), plat::LoadString(13));
  dlg.OnCancel();
}

// A full path typed as the share name: its server fills an empty server name or must be the
// server's (every selected row's for Apply); its share is what the field keeps.
TEST_F(ServerListDlgTest, AFullPathAsShareNameIsTakenApartOrRefused) {
  struct Case {
    const char* name;
    const char* share;
    const char* row;     // the added row, "" when refused
    const char* field;   // the share field afterwards
  };
  const Case cases[] = {
      {"", "\\\\127.0.0.90\\data", "127.0.0.90|\\\\127.0.0.90\\data|u", "data"},
      {"srv", "\\\\SRV\\pub\\sub", "srv|\\\\srv\\pub\\sub|u", "pub\\sub"},
      {"S92", "\\\\127.0.0.93\\data", "", "\\\\127.0.0.93\\data"},
      {"S94", "\\\\S94", "", ""},
      {"S95", "\\\\\\data", "", "\\\\\\data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    Dlg dlg{context_};
    dlg.OnInitDialog();
    ui_.messages.clear();
    Fill(dlg, c.name, c.share);
    dlg.OnAdd();
    // A non-empty expected row means the entry must be accepted silently.
    if (*c.row) {
      EXPECT_TRUE(ui_.messages.empty());
      ASSERT_EQ(dlg.GetServerList().GetItemCount(), 1);
      EXPECT_EQ(Row(dlg, 0), c.row);
    } else {
      EXPECT_EQ(dlg.GetServerList().GetItemCount(), 0);
      EXPECT_EQ(ui_.messages.size(), 1u);
    }
    EXPECT_EQ(dlg.Fields().GetText(IDC_SHARE_NAME), c.field);
    dlg.OnCancel();
  }
  // Apply: a path of the selected rows' server is taken, one of another server refused.
  Dlg dlg{context_};
  dlg.OnInitDialog();
  for (const char* name : {"S1", "S2"}) {
    Fill(dlg, name, "OLD");
    dlg.OnAdd();
  }
  dlg.GetServerList().SetItemSelected(0, true);
  ui_.messages.clear();
  // "s1" matches the selected row's "S1" in all but case; the row keeps its own spelling of the
  // name.
  Fill(dlg, "", "\\\\s1\\PUB");
  dlg.OnApply();
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(Row(dlg, 0), "S1|\\\\S1\\PUB|u");
  // With both rows selected, a path naming S1 does not fit S2, so the whole Apply is refused and
  // neither row changes.
  dlg.GetServerList().SetItemSelected(1, true);
  Fill(dlg, "", "\\\\S1\\NEW");
  dlg.OnApply();
  EXPECT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(Row(dlg, 0), "S1|\\\\S1\\PUB|u");
  EXPECT_EQ(Row(dlg, 1), "S2|\\\\S2\\OLD|u");
  dlg.OnCancel();
}

TEST_F(ServerListDlgTest, DeleteAndEditSelectedRows) {
  Dlg dlg{context_};
  dlg.OnInitDialog();
  for (const char* name : {"S1", "S2"}) {
    Fill(dlg, name, "D");
    dlg.OnAdd();
  }
  dlg.GetServerList().SetItemSelected(0, true);
  // `RecordingUi` confirms, so the selected row goes; the names it was offered are kept for the
  // check below.
  dlg.OnDelete();
  EXPECT_EQ(ui_.deleteNames, std::vector<std::string>{"S1"});
  ASSERT_EQ(dlg.GetServerList().GetItemCount(), 1);
  // Deleting the selected row leaves no selection, so Edit reports the same string 148 as an empty
  // Apply.
  dlg.OnEdit();
  EXPECT_EQ(ui_.LastText(), plat::LoadString(148));
  dlg.OnCancel();
}

TEST_F(ServerListDlgTest, OkOnAnEmptyListAsks) {
  Dlg dlg{context_};
  dlg.OnInitDialog();
  ui_.answerYes = false;
  // Declining the question keeps the dialog open; accepting it closes the dialog with no results.
  EXPECT_FALSE(dlg.OnOK());
  EXPECT_EQ(ui_.LastText(), plat::LoadString(231));
  ui_.answerYes = true;
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.GetResultCount(), 0);
}

TEST_F(ServerListDlgTest, EditModeWorksOnCopies) {
  TestServer a("A", "\\\\A\\s"), b("B", "\\\\B\\s");
  {
    Dlg dlg{context_};
    // Existing servers go in by pointer; the dialog edits copies of them, and only OK writes back.
    dlg.AddForEdit(&a);
    dlg.AddForEdit(&b);
    dlg.OnInitDialog();
    // Edit mode uses string 150 as its caption.
    EXPECT_EQ(dlg.GetCaption(), plat::LoadString(150));
    ASSERT_EQ(dlg.GetServerList().GetItemCount(), 2);
    dlg.GetServerList().SetItemSelected(0, true);
    dlg.GetServerList().SetItemSelected(1, true);
    Fill(dlg, "", "NEW", "v", "", "");
    dlg.OnApply();
    EXPECT_EQ(a.GetShare(), "\\\\A\\s");  // the servers change only on OK
    dlg.OnCancel();
    // After Cancel the results are the original objects, untouched.
    EXPECT_EQ(dlg.GetResult(0), &a);
  }
  EXPECT_EQ(a.GetShare(), "\\\\A\\s");
  {
    Dlg dlg{context_};
    dlg.AddForEdit(&a);
    dlg.AddForEdit(&b);
    dlg.OnInitDialog();
    dlg.GetServerList().SetItemSelected(0, true);
    // Here only A is selected and a password is typed; after OK, A gets the new share and
    // password, while unselected B keeps its share.
    Fill(dlg, "", "NEW", "v", "typed", "typed");
    dlg.OnApply();
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.GetResult(1), &b);
  }
  EXPECT_EQ(a.GetShare(), "\\\\A\\NEW");
  EXPECT_EQ(a.GetPassword(), "typed");
  EXPECT_EQ(b.GetShare(), "\\\\B\\s");
}

// A page whose server-list dialog is driven by the test.
class TestPage : public CConfigServer {
 public:
  using CConfigServer::CConfigServer;
  std::function<int(CServerListDlg&)> run;
  int runs = 0;

 protected:
  // Stands in for the modal run: it counts each call and uses the test's script, or acts as a
  // cancel when none is set.
  int RunServerListDlg(CServerListDlg& dlg) override {
    ++runs;
    return run ? run(dlg) : IDCANCEL;
  }
};

TEST_F(ServerListDlgTest, PageAddsAndEditsServers) {
  TestPage page{context_};
  page.InsertColumns();
  // The script closes the dialog with OK and then reports `IDOK`, as the page expects from a real
  // modal run.
  page.run = [](CServerListDlg& dlg) {
    dlg.OnInitDialog();
    Fill(dlg, "S1", "D");
    dlg.OnAdd();
    Fill(dlg, "S2", "D", "other");
    dlg.OnAdd();
    dlg.OnOK();
    return IDOK;
  };
  page.OnAddServers();
  ASSERT_EQ(page.GetItemCount(), 2);
  // Accepted servers mark the page as modified and switch it to cancel-to-close.
  EXPECT_TRUE(page.IsModified());
  EXPECT_TRUE(page.IsCancelToClose());
  // Column 2 of the page's list shows the account.
  EXPECT_EQ(page.GetListCtrl().GetItemText(1, 2), "other");
  EXPECT_EQ(page.GetServer(1)->GetShare(), "\\\\S2\\D");

  // One selected server: its own dialog, not the list dialog.
  auto* own = new TestServer("S3", "\\\\S3\\x");
  page.AddItem(own);
  // `AddItem` gives the page the entry and `InsertItemRow` with -1 appends its row, so S3 becomes
  // row 2.
  page.InsertItemRow(own, -1);
  page.GetListCtrl().SetItemSelected(2, true);
  page.OnEditServers();
  EXPECT_EQ(own->runs, 1);
  // `page.runs` is still 1 from `OnAddServers`, so one selection opened no list dialog.
  EXPECT_EQ(page.runs, 1);
  // Two: the list dialog in edit mode.
  page.GetListCtrl().SetItemSelected(0, true);
  // Rows 0 and 2 are now selected; the dialog arrives in edit mode already holding both servers
  // before `OnInitDialog`.
  page.run = [](CServerListDlg& dlg) {
    EXPECT_FALSE(dlg.IsAddMode());
    EXPECT_EQ(dlg.GetResultCount(), 2);
    dlg.OnInitDialog();
    dlg.GetServerList().SetItemSelected(0, true);
    dlg.GetServerList().SetItemSelected(1, true);
    Fill(dlg, "", "PUB", "adm");
    dlg.OnApply();
    dlg.OnOK();
    return IDOK;
  };
  page.OnEditServers();
  EXPECT_EQ(page.runs, 2);
  // The results were written back to the page's rows: S3's share is rebuilt on its own name and
  // row 0 gets the new account.
  EXPECT_EQ(page.GetListCtrl().GetItemText(2, 1), "\\\\S3\\PUB");
  EXPECT_EQ(page.GetListCtrl().GetItemText(0, 2), "adm");
}

TEST_F(ServerListDlgTest, PageSettingsSortAndWizard) {
  TestPage page{context_};
  EXPECT_EQ(page.GetProfileKind(), "ServerProfile");
  EXPECT_EQ(page.GetCaption(), plat::LoadString(2));
  EXPECT_TRUE(page.OpenRecentProfile());
  page.InsertColumns();
  EXPECT_EQ(page.GetListCtrl().GetColumnCount(), 3);

  TestServer a("A", "s"), b("B", "s");
  a.SetAccount("zed");
  b.SetAccount("Alpha");
  // Column 2 orders by account, so "zed" sorts after "Alpha" even though name A sorts before name
  // B in column 0.
  EXPECT_GT(page.CompareItems(2, &a, &b), 0);
  EXPECT_LT(page.CompareItems(0, &a, &b), 0);

  // With `run` unset the list dialog acts as cancelled, yet the page still reports it can be
  // shown.
  EXPECT_TRUE(page.PrepareWizardPage());  // no profile, no servers: asks for servers
  EXPECT_EQ(page.runs, 1);
  page.AddItem(new TestServer("C", "s"));
  // Once a server exists, no dialog is run.
  EXPECT_TRUE(page.PrepareWizardPage());
  EXPECT_EQ(page.runs, 1);
  page.SetHideInWizard(true);
  EXPECT_FALSE(page.PrepareWizardPage());
}

TEST_F(ServerListDlgTest, PageReadsAndWritesTheFile) {
  std::string dir = testenv::MakeTempDir("srvpage");
  // A header line and three tab-separated server lines in the order name, share, account,
  // password; only two servers come out of them.
  testenv::WriteFileBytes(dir + "/old.txt", "h\r\nA\t\\\\A\\s\tu\tplain\r\na\tdup\r\nB\t\\\\B\\s\r\n");
  TestPage page{context_};
  ASSERT_TRUE(page.OpenProfile(dir + "/old.txt"));
  ASSERT_EQ(page.GetItemCount(), 2);
  EXPECT_EQ(page.GetServer(0)->GetPassword(), "plain");
  EXPECT_TRUE(page.IsModified());  // the next save protects the plain password
  ASSERT_TRUE(page.SaveProfile(dir + "/new.txt"));
  std::string saved = testenv::ReadFileBytes(dir + "/new.txt");
  EXPECT_EQ(saved.find("plain"), std::string::npos);
  TestPage again{context_};
  ASSERT_TRUE(again.OpenProfile(dir + "/new.txt"));
  // The file written above already holds a protected password, so reopening marks nothing modified
  // and still yields "plain".
  EXPECT_FALSE(again.IsModified());
  EXPECT_EQ(again.GetServer(0)->GetPassword(), "plain");

  // A failed open also drops any previous path.
  EXPECT_FALSE(again.OpenProfile(dir + "/missing.txt"));
  EXPECT_FALSE(again.HasProfilePath());
}

TEST_F(ServerListDlgTest, PageKeepsPasswordsItCannotUnprotect) {
  // Protected under the fixture's folder, before the folder changes below.
  std::optional<std::string> foreign = plat::ProtectPassword("theirs");
  ASSERT_TRUE(foreign);
  setenv("XDG_CONFIG_HOME", testenv::MakeTempDir("otheruser").c_str(), 1);  // another user's key
  std::string dir = testenv::MakeTempDir("srvpage");
  testenv::WriteFileBytes(dir + "/s.txt", "h\r\nA\tsa\tu\t" + *foreign + "\r\nB\tsb\tv\t" + *foreign + "\r\n");
  TestPage page{context_};
  ASSERT_TRUE(page.OpenProfile(dir + "/s.txt"));
  ASSERT_EQ(page.GetItemCount(), 2);
  // A password that cannot be read back does not by itself mark the page modified.
  EXPECT_FALSE(page.IsModified());
  EXPECT_TRUE(page.IsPasswordUnusable(page.GetServer(0)));
  // The unreadable password reads as empty rather than as the stored field.
  EXPECT_EQ(page.GetServer(0)->GetPassword(), "");
  page.GetServer(1)->SetPassword("typed");  // a new password replaces the field
  EXPECT_FALSE(page.IsPasswordUnusable(page.GetServer(1)));
  ASSERT_TRUE(page.SaveProfile(dir + "/s.txt"));
  std::string saved = testenv::ReadFileBytes(dir + "/s.txt");
  // A's unreadable field is written back exactly as read; B's is replaced because its password was
  // set anew.
  EXPECT_NE(saved.find("\tu\t" + *foreign + "\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("\tv\t" + *foreign), std::string::npos);
  TestPage again{context_};
  ASSERT_TRUE(again.OpenProfile(dir + "/s.txt"));
  EXPECT_EQ(again.GetServer(1)->GetPassword(), "typed");
  CServerItem* first = again.GetServer(0);
  const std::unique_ptr<CItemDlg> removed = again.RemoveItemAt(0);
  ASSERT_EQ(removed.get(), first);
  // An entry the page has handed back is no longer reported as unusable.
  EXPECT_FALSE(again.IsPasswordUnusable(first));
}
}  // namespace
