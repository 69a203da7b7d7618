#pragma once
// What the console-setup wizard asks of the console view: the four live profile pages, the
// view's window and commands for the database search, and the registration of the open wizard
// as the listener of the database run. The wizards include this, never the view itself.
#include "platform/win_types.h"

class wxWindow;
class CConfigDB;
class CConfigDest;
class CConfigGeneral;
class CConfigServer;

// The database wizard while it is open: it follows the progress and the end of a database run
// (on the user-interface thread).
class IDatabaseWizardSink {
 public:
  virtual ~IDatabaseWizardSink() = default;
  virtual void OnSearchStart(int files) = 0;  // the reading of the found files begins
  virtual void OnSearchStep() = 0;            // one file is begun
  virtual void OnSearchEnd() = 0;             // the run has ended, finished, failed or stopped
};

class IConsoleWizardHost {
 public:
  virtual ~IConsoleWizardHost() = default;
  // The view's window (null before it is made and after it is gone).
  virtual wxWindow* GetWnd() const = 0;
  // Runs a command of the view as its ribbon would; false for an id the view does not know.
  virtual bool OnCommand(int id) = 0;
  virtual BOOL IsRunning() const = 0;
  virtual CConfigServer& ServerPage() = 0;
  virtual CConfigGeneral& GeneralPage() = 0;
  virtual CConfigDest& TransferPage() = 0;
  virtual CConfigDB& DatabasePage() = 0;
  // The database wizard open now (null when none).
  virtual void SetDatabaseWizard(IDatabaseWizardSink* wizard) = 0;
};
