// The console view's database pane: its rebuild from the database page, the status bar of the
// database console, and the database run's records and statistics shown as the run goes.
#include "console/console_view_window.h"
#include "console/copy_console_wnd.h"
#include "console/run_notes_dlg.h"
#include "platform/message_format.h"
#include "platform/string_table.h"

// ---- Pane and status ----

int CCopyConsoleWnd::RefreshDatabasePane() { return m_wndDatabasePane ? m_wndDatabasePane->Rebuild() : 0; }

void CCopyConsoleWnd::UpdateDatabaseStatus() {
  m_wndStatusBar.SetConcurrencyText(plat::FormatMessage("%1!d!", {std::int64_t{DatabasePage().GetItemCount()}}));
  m_wndStatusBar.UpdateServerCount();
  m_wndStatusBar.SetProfileName(DatabasePage().GetProfilePath());
}

// ---- The database run's events for the pane ----

void CCopyConsoleWnd::OnDatabaseCreationStarting() {
  m_paneFeed.BeginRun();
  if (m_wndDatabasePane) m_wndDatabasePane->SetRunOutcome("");
  if (m_wndDatabasePane) m_wndDatabasePane->BeginRun(GetFoundFileCount());
  CRunControl::OnDatabaseCreationStarting();
}

// The worker records a file's cells and, every so many files, the statistics; the pane takes
// them at the view's next refresh.
void CCopyConsoleWnd::OnRecordRead(const CCatalogRecord& record) { m_paneFeed.RecordRead(record); }

void CCopyConsoleWnd::OnFileFinished() {
  m_paneFeed.FileFinished(DatabasePage());
  CRunControl::OnFileFinished();
}

void CCopyConsoleWnd::RefreshRunView() {
  CRunControl::RefreshRunView();
  m_paneFeed.ShowIn(m_wndDatabasePane);
}

void CCopyConsoleWnd::OnDatabaseRunFailed(const std::string& headline, const std::string& text) {
  if (m_wndDatabasePane) m_wndDatabasePane->SetRunOutcome(headline);
  // An unattended console that closes has told it on standard error; the database wizard
  // follows the run itself.
  if (m_bExitWhenDone || GetDatabaseWizard() || !m_pWindow || !m_pWindow->IsShownOnScreen()) return;
  ShowRunError(text);
}

void CCopyConsoleWnd::OnDatabaseRunWarnings(const std::vector<std::string>& warnings) {
  // As for a failure: the unattended console has told them on standard error.
  if (m_bExitWhenDone || GetDatabaseWizard() || !m_pWindow || !m_pWindow->IsShownOnScreen()) return;
  ShowRunNotes(DialogParent(), plat::LoadString(IDS_DATABASE_CONSOLE), warnings);
}

void CCopyConsoleWnd::OnDatabaseCreationFinished() {
  RefreshRunView();  // every record before the end
  if (m_wndDatabasePane) m_wndDatabasePane->EndRun();
  CRunControl::OnDatabaseCreationFinished();
}
