#pragma once
// The dialogs, sheets, wizards and programs that the console view's commands open. The window
// implementation is the default; tests install their own with CConsoleDialogsScope. Dialogs of
// other parts of the library that do not exist yet are reached through here as well, so that
// the commands stay the same when they arrive.
#include <ctime>
#include <string>
#include <vector>

#include "platform/win_types.h"

class wxWindow;
class CConfigDB;
class CConfigDest;
class CConfigGeneral;
class CConfigServer;
class CCopyConsoleWnd;
class CHideWindowDlg;
class CServerItem;

class IConsoleDialogs {
 public:
  virtual ~IConsoleDialogs() = default;

  // The server list dialog in add mode, asked for duplicates against the page; the new servers
  // (owned by the caller from then on) or IDCANCEL.
  virtual int AddServers(wxWindow* parent, CConfigServer& page, std::vector<CServerItem*>& added) = 0;
  // One server in its own dialog, several in the server list dialog in edit mode; IDOK when
  // they were changed.
  virtual int EditServers(wxWindow* parent, CConfigServer& page, const std::vector<CServerItem*>& servers) = 0;
  // The profile sheets ("properties" title, no Apply): the general and server pages; the
  // transfer page with its own settings pages. IDOK or IDCANCEL.
  virtual int RunConfigureSheet(wxWindow* parent, CConfigGeneral& general, CConfigServer& server) = 0;
  virtual int RunTransferSheet(wxWindow* parent, CConfigDest& transfer) = 0;

  // The start dialog of a transfer: IDOK with the choices, else IDCANCEL (also at once without
  // servers).
  struct StartChoice {
    BOOL exitWhenDone = FALSE;
    BOOL runAtTime = FALSE;  // the chosen time was written to the start time
  };
  virtual int RunStartDialog(wxWindow* parent, int serverCount, CConfigDest& transfer, std::time_t* startTime,
                             StartChoice& choice) = 0;

  // The hide dialog of the hide command (its result: IDOK hides the console).
  virtual int RunHideDialog(CHideWindowDlg& dialog, wxWindow* parent) = 0;

  // The console-setup wizard in its server mode, given the four pages; ID_WIZFINISH or IDCANCEL.
  // When HasServerWizard is false the command does nothing (tests that keep the wizard away).
  virtual bool HasServerWizard() const = 0;
  virtual int RunServerWizard(wxWindow* parent, CConfigServer& server, CConfigGeneral& general,
                              CConfigDest& transfer, CConfigDB& database) = 0;
  // The console-setup wizard in its database mode for the view (ID_WIZFINISH or IDCANCEL); while
  // it runs it is the view's database wizard. Nothing happens where it is kept away.
  virtual int RunDatabaseWizard(wxWindow* /*parent*/, CCopyConsoleWnd& /*view*/) { return 2; }  // IDCANCEL
  // The Task Scheduler wizard and the deletion dialog of scheduled tasks.
  virtual int RunScheduleWizard(wxWindow* parent) = 0;
  virtual int RunScheduleDelete(wxWindow* parent) = 0;
  // The NT-console wizard with the server profile's path and the database input folder (-1 while
  // it is not part of the library).
  virtual int RunNtConsoleWizard(wxWindow* parent, const std::string& serverProfile,
                                 const std::string& inputFolder) = 0;

  // Starts a program from its argument list (code page 932), without a shell and without
  // waiting; false with the system error code when it cannot be started.
  virtual bool StartProgram(const std::vector<std::string>& argv, DWORD& error) = 0;
};

// The interface in use (the window implementation unless a scope replaced it).
IConsoleDialogs& ConsoleDialogs();

class CConsoleDialogsScope {
 public:
  explicit CConsoleDialogsScope(IConsoleDialogs* dialogs);
  ~CConsoleDialogsScope();
  CConsoleDialogsScope(const CConsoleDialogsScope&) = delete;
  CConsoleDialogsScope& operator=(const CConsoleDialogsScope&) = delete;

 private:
  IConsoleDialogs* m_pPrevious;
};
