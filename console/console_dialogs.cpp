/*
 * Supplies the window implementation of the console's dialog interface and decides which
 * implementation ConsoleDialogs hands out. Each method opens one modal dialog, sheet or wizard
 * under the given parent and returns its result code. StartProgram converts an argument list and
 * launches it without waiting. A file-scope pointer holds the implementation in use: it starts at
 * the window object, and each CConsoleDialogsScope replaces it for its lifetime, then puts the
 * previous one back.
 */
#include "console/console_dialogs.h"

#include <cerrno>
#include <memory>

#include <wx/utils.h>

#include "console/copy_console_wnd.h"
#include "console/hide_window_dlg.h"
#include "platform/cp932.h"
#include "platform/gui/property_sheet.h"
#include "platform/last_error.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/config_page_window.h"
#include "profiles/dialog_model_window.h"
#include "profiles/settings_page_window.h"
#include "profiles/config_server.h"
#include "profiles/item_dlg_window.h"
#include "profiles/server_list_dlg.h"
#include "resources/resource_ids.h"
#include "transfer/server_item.h"
#include "transfer/start_copy_dlg.h"
#include "wizards/task_delete_dlg.h"
#include "wizards/wiz_nt.h"
#include "wizards/wiz_sht_task.h"
#include "wizards/wiz_srv_sheet.h"

namespace {

class WindowConsoleDialogs : public IConsoleDialogs {
 public:
  int AddServers(wxWindow* parent, CConfigServer& page, std::vector<CServerItem*>& added) override {
    CServerListDlg dlg(page.Context());
    SetParentWindow(dlg, parent);
    dlg.SetOwnerPage(&page);
    if (dlg.DoModal() == IDCANCEL) return IDCANCEL;
    // Each new server moves from the dialog's unique pointers to the caller's vector by release;
    // on cancel the vector is left as it was.
    for (std::unique_ptr<CServerItem>& server : dlg.TakeAddedServers()) added.push_back(server.release());
    return IDOK;
  }

  int EditServers(wxWindow* parent, CConfigServer& page, const std::vector<CServerItem*>& servers) override {
    if (servers.empty()) return IDCANCEL;
    CServerListDlg dlg(page.Context());
    SetParentWindow(dlg, parent);
    dlg.SetOwnerPage(&page);
    for (CServerItem* server : servers) dlg.AddForEdit(server);
    // With exactly one server the list dialog is never shown: its edit copies are dropped and the
    // server's own modal editor runs against the page, and its result is returned as is.
    if (servers.size() == 1) {
      dlg.ClearEditCopies();
      SetParentWindow(*servers.front(), parent);
      return servers.front()->EditModal(&page);
    }
    return dlg.DoModal();
  }

  int RunConfigureSheet(wxWindow* parent, CConfigGeneral& general, CConfigServer& server) override {
    plat::gui::PropertySheet sheet(IDS_CONFIGURE_CAPTION, parent);
    sheet.SetPropertiesTitle(true);
    sheet.AddPage(&PageOf(general));
    sheet.AddPage(&PageOf(server));
    const int result = sheet.DoModal();
    // The pages belong to the profile objects, which outlive the sheet, so they are taken off
    // again after the modal run, in the reverse of the order they were added.
    sheet.RemovePage(&PageOf(server));
    sheet.RemovePage(&PageOf(general));
    return result;
  }

  int RunTransferSheet(wxWindow* parent, CConfigDest& transfer) override {
    plat::gui::PropertySheet sheet(IDS_TRANSFER_CAPTION, parent);
    sheet.SetPropertiesTitle(true);
    sheet.AddPage(&PageOf(transfer));
    AddSettingsPages(sheet, transfer);
    const int result = sheet.DoModal();
    while (sheet.GetPageCount() > 0) sheet.RemovePage(sheet.GetPageCount() - 1);
    return result;
  }

  int RunStartDialog(wxWindow* parent, int serverCount, CConfigDest& transfer, std::time_t* startTime,
                     StartChoice& choice) override {
    CStartCopyDlg dialog(parent);
    dialog.SetStartTimeTarget(startTime);
    if (!dialog.RunModal(serverCount, &transfer)) return IDCANCEL;
    choice.exitWhenDone = dialog.GetExitWhenDone();
    choice.runAtTime = dialog.GetRunAtTime();
    return IDOK;
  }

  int RunHideDialog(CHideWindowDlg& dialog, wxWindow* parent) override { return dialog.DoModal(parent); }

  bool HasServerWizard() const override { return true; }
  int RunServerWizard(wxWindow* parent, CConfigServer& server, CConfigGeneral& general, CConfigDest& transfer,
                      CConfigDB& database) override {
    return RunServerConsoleWizard(parent, server, general, transfer, database);
  }

  int RunDatabaseWizard(wxWindow* parent, CCopyConsoleWnd& view) override {
    return RunDatabaseConsoleWizard(parent, view);
  }

  int RunScheduleWizard(wxWindow* parent) override {
    CWizShtTask wizard(IDS_SCHEDULE_CAPTION, parent);
    return wizard.DoModal();
  }
  int RunScheduleDelete(wxWindow* parent) override {
    CTaskDeleteDlg dialog(parent);
    return dialog.DoModal();
  }
  int RunNtConsoleWizard(wxWindow* parent, const std::string& serverProfile, const std::string& inputFolder) override {
    return ::RunNtConsoleWizard(parent, serverProfile, inputFolder);
  }

  bool StartProgram(const std::vector<std::string>& argv, DWORD& error) override {
    std::vector<wxString> args;
    // Every argument must convert from code page 932; the first that does not ends the call with
    // ERROR_INVALID_NAME before anything is checked or started.
    for (const std::string& a : argv) {
      auto utf8 = plat::cp932::ToUtf8(a);
      if (!utf8) {
        error = ERROR_INVALID_NAME;
        return false;
      }
      args.push_back(wxString::FromUTF8(*utf8));
    }
    if (args.empty()) {
      error = ERROR_FILE_NOT_FOUND;
      return false;
    }
    if (!wxFileExists(args.front())) {
      error = ERROR_FILE_NOT_FOUND;
      return false;
    }
    if (!wxIsExecutable(args.front())) {
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    // All wide strings are built before the pointer array is filled and are not touched
    // afterwards, so their c_str pointers stay valid for wxExecute, whose argument array must end
    // in the null entry.
    std::vector<std::wstring> wide;
    for (const wxString& a : args) wide.push_back(a.ToStdWstring());
    std::vector<const wchar_t*> raw;
    for (const std::wstring& a : wide) raw.push_back(a.c_str());
    raw.push_back(nullptr);
    if (wxExecute(raw.data(), wxEXEC_ASYNC) <= 0) {
      error = ERROR_FILE_NOT_FOUND;
      return false;
    }
    return true;
  }
};

WindowConsoleDialogs g_windowDialogs;
IConsoleDialogs* g_pDialogs = &g_windowDialogs;
}  // namespace

IConsoleDialogs& ConsoleDialogs() { return *g_pDialogs; }

// A null argument installs the window implementation rather than a null pointer; the destructor
// restores the pointer saved here, so nested scopes must end in the reverse order of their
// creation.
CConsoleDialogsScope::CConsoleDialogsScope(IConsoleDialogs* dialogs) : m_pPrevious(g_pDialogs) {
  g_pDialogs = dialogs ? dialogs : &g_windowDialogs;
}

CConsoleDialogsScope::~CConsoleDialogsScope() { g_pDialogs = m_pPrevious; }
