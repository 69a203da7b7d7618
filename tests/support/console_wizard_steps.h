#pragma once
// The setup wizard's dialogs in a test: the wizard itself is left to run, and the live pages' add
// dialogs (server, directory, transfer entry) put an entry into their page instead of asking.
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "console/copy_console_wnd.h"
#include "profiles/common_dir_item.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/dialog_script.h"
#include "transfer/server_item.h"

namespace testenv {
inline std::vector<DialogScript::Step> SetupWizardSteps(CCopyConsoleWnd& view, const std::string& dir) {
  auto addServer = [&view](wxDialog* d) {
    auto* item = new CServerItem(&view.ServerPage());
    item->SetName("S1");
    item->SetValue("\\\\127.0.0.2\\share");
    view.ServerPage().AddItem(item);
    d->EndModal(wxID_CANCEL);
  };
  auto addDirectory = [&view](wxDialog* d) {
    auto* item = new CCommonDirItem();
    item->SetName("XCURDIR");
    item->SetValue("\\apps\\current");
    view.GeneralPage().AddItem(item);
    d->EndModal(wxID_CANCEL);
  };
  auto addEntry = [&view, dir](wxDialog* d) {
    auto* entry = new CTransferFileItem();
    entry->SetName(dir);
    entry->SetValue("\\in");
    entry->SetFilePattern("*.*");
    view.TransferPage().AddItem(entry);
    d->EndModal(wxID_CANCEL);
  };
  return {[](wxDialog*) {}, addServer, addDirectory, addEntry};
}
}  // namespace testenv
