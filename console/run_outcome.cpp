// What a run reads at its start and how it ended: the console task file and the profiles it
// names, the rows of a finished transfer, and the failures that make the console's result
// IDABORT (3) instead of IDCANCEL (2).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "console/run_control.h"
#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/private_profile.h"
#include "platform/settings_paths.h"
#include "platform/string_table.h"
#include "platform/system_messages.h"
#include "profiles/config_server.h"
#include "resources/resource_ids.h"
#include "transfer/server_result_list.h"

namespace {
// ERROR_SUCCESS when the file a profile path names is there (a page reads a missing file as a
// new, empty profile, which a run must not take for the one its task file names).
DWORD ProfileFileState(const std::string& path) {
  const std::optional<std::string> utf8 = plat::cp932::ToUtf8(path);
  if (!utf8) return ERROR_NO_UNICODE_TRANSLATION;
  struct stat st {};
  if (::stat(plat::ResolveSettingsFile(*utf8).c_str(), &st) == 0) return ERROR_SUCCESS;
  return errno == ENOENT ? ERROR_FILE_NOT_FOUND : plat::ErrorFromErrno(errno);
}
}  // namespace

int CRunControl::OpenDocument(const char* taskFile) {
  if (!taskFile || !*taskFile) {
    OpenProfile(Profile::General, std::string());
    OpenProfile(Profile::Server, std::string());
    OpenProfile(Profile::Transfer, std::string());
    return 1;
  }
  m_strTaskFile = taskFile;
  plat::IniFile task;
  if (!task.LoadTextFile(m_strTaskFile)) {
    const DWORD error = plat::GetLastError();
    // A bare name is looked for in the settings folder: the message names where.
    std::string shown = m_strTaskFile;
    if (shown.find_first_of("/\\") == std::string::npos) {
      const std::string folder = plat::SettingsDir();
      shown = plat::cp932::FromUtf8(folder).value_or(folder) + "/" + shown;
    }
    ReportInputFailure(IDS_TASK_FILE_UNREADABLE, shown, error);
    m_bTransferInputFailed = m_bDatabaseInputFailed = true;
    return 1;
  }
  static const struct {
    const char* key;
    Profile page;
  } kKeys[] = {{"GeneralProfile", Profile::General},
               {"ServerProfile", Profile::Server},
               {"DestributeProfile", Profile::Transfer},
               {"DatabaseProfile", Profile::Database}};
  const auto console = task.Values("Console");
  for (const auto& k : kKeys) {
    const std::string path = plat::IniFile::Lookup(console, k.key).value_or(std::string());
    DWORD error = path.empty() ? ERROR_SUCCESS : ProfileFileState(path);
    if (!OpenProfile(k.page, path) && error == ERROR_SUCCESS && !path.empty()) error = plat::GetLastError();
    if (error == ERROR_SUCCESS) continue;
    ReportInputFailure(IDS_PROFILE_UNREADABLE, path, error);
    if (k.page == Profile::Database) m_bDatabaseInputFailed = true;
    else m_bTransferInputFailed = true;  // the general profile belongs to the transfer too
  }
  return 1;
}

void CRunControl::ReportInputFailure(UINT messageId, const std::string& path, DWORD error) {
  std::vector<plat::MessageArg> args{path};
  if (error != ERROR_SUCCESS) args.push_back("[" + std::to_string(error) + "] " + plat::SystemMessageText(error));
  const std::string text = plat::FormatMessage(plat::LoadString(messageId), args);
  m_bInputFailed = true;
  TellStandardError(text);
  m_inputFailures.push_back(text);
}

void CRunControl::ShowInputFailures() {
  if ((m_dwRunFlags & RUN_AUTO) || m_inputFailures.empty()) return;
  const std::string texts = JoinLines(m_inputFailures);
  m_inputFailures.clear();
  ShowRunError(texts);
}

void CRunControl::TellStandardError(const std::string& text) {
  // A system message ends with blanks where its line break was.
  std::string line = text;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::fprintf(stderr, "ostrel2: %s\n", plat::cp932::ToUtf8Lossy(line).c_str());
}

std::string CRunControl::JoinLines(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& t : texts) joined += (joined.empty() ? "" : "\n") + t;
  return joined;
}

void CRunControl::BeginRunOutcome() {
  if (m_dwRunFlags & RUN_AUTO) return;  // one result for the whole chain
  m_bLastRunFailed = false;
  m_bLogSaveFailed = false;
  m_bInputFailed = false;
}

std::string CRunControl::FailedFilesLine(const std::string& name, const CTransferOutcome& outcome) {
  std::string files;
  for (const std::string& file : outcome.failedFiles) files += (files.empty() ? "" : ", ") + file;
  const std::int64_t more = outcome.failed - static_cast<std::int64_t>(outcome.failedFiles.size());
  if (more > 0) {
    const std::string moreText = plat::FormatMessage(plat::LoadString(IDS_MORE_FAILED_FILES), {std::to_string(more)});
    files += (files.empty() ? "" : ", ") + moreText;
  }
  return plat::FormatMessage(plat::LoadString(IDS_SERVER_FAILED_FILES),
                             {name, std::to_string(outcome.failed), files});
}

bool CRunControl::CheckFinishedRows() {
  if (m_bStopping && !m_bStoppedBySignal) return false;  // the user stopped the run
  std::vector<CTransferOutcome> outcomes;
  {
    std::lock_guard<std::mutex> lock(m_outcomeLock);
    outcomes = m_rowOutcomes;
  }
  bool failed = false;
  for (int row = 0; row < m_list.GetRowCount(); ++row) {
    const CTransferOutcome outcome =
        static_cast<std::size_t>(row) < outcomes.size() ? outcomes[static_cast<std::size_t>(row)] : CTransferOutcome{};
    if (outcome.Succeeded(m_nRunMode == MODE_CONNECT)) continue;
    failed = true;
    if (!(m_dwRunFlags & RUN_AUTO)) continue;
    const std::string name = m_list.GetCellText(row, CServerResultList::COL_NAME);
    const std::string failedCount = plat::FormatMessage("%1!d!", {static_cast<std::int64_t>(outcome.failed)});
    // A row that ended as it should, but for its failed files, is told by those files alone.
    if (!outcome.Ended(m_nRunMode == MODE_CONNECT)) {
      TellStandardError(plat::FormatMessage(plat::LoadString(IDS_SERVER_NOT_DONE),
                                            {name, plat::LoadString(CTransferOutcome::StatusIdOf(outcome.state)),
                                             failedCount}));
    }
    if (outcome.failed > 0) TellStandardError(FailedFilesLine(name, outcome));
  }
  return failed;
}

// ---- The server list's lines ----

namespace {
// The text of a dropped line for a message: what it says and why it was not read.
std::vector<std::string> DroppedLineTexts(const CConfigServer& list) {
  std::vector<std::string> texts;
  for (const server_list::DroppedLine& line : list.GetDroppedLines()) texts.push_back(server_list::DescribeDropped(line));
  const int more = list.GetDroppedLineCount() - static_cast<int>(list.GetDroppedLines().size());
  if (more > 0) texts.push_back(plat::FormatMessage(plat::LoadString(IDS_MORE_LINES_DROPPED), {std::to_string(more)}));
  return texts;
}
}  // namespace

void CRunControl::TellDroppedServerLines() {
  const CConfigServer* list = ServerList();
  if (!list) return;
  for (const std::string& text : DroppedLineTexts(*list)) {
    TellStandardError(
        plat::FormatMessage(plat::LoadString(IDS_SERVER_LINE_DROPPED), {list->GetProfilePath(), text}));
  }
}

bool CRunControl::CheckServerList() {
  if (m_bStopping && !m_bStoppedBySignal) return false;  // the user stopped the run
  const CConfigServer* list = ServerList();
  bool failed = false;
  if (list && m_list.GetRowCount() == 0) {
    // Nothing was run: a list that holds no usable line did not do what it was meant for.
    TellStandardError(plat::FormatMessage(plat::LoadString(IDS_NO_SERVER_ROWS), {list->GetProfilePath()}));
    failed = true;
  }
  return failed || (list && list->GetDroppedLineCount() > 0);
}

std::vector<CServerResultList::RunLogLine> CRunControl::DroppedServerLines() const {
  std::vector<CServerResultList::RunLogLine> lines;
  const CConfigServer* list = ServerList();
  if (!list) return lines;
  const std::string status = plat::LoadString(IDS_ROW_EXCLUDED);
  for (const server_list::DroppedLine& line : list->GetDroppedLines()) {
    // The name leads the line: a line without one is named by its number.
    const std::string name = line.text.empty() ? "(" + std::to_string(line.line) + ")" : line.text;
    lines.push_back({name, status, server_list::DescribeDropped(line)});
  }
  const int more = list->GetDroppedLineCount() - static_cast<int>(list->GetDroppedLines().size());
  if (more > 0)
    lines.push_back({"...", status, plat::FormatMessage(plat::LoadString(IDS_MORE_LINES_DROPPED), {std::to_string(more)})});
  return lines;
}
