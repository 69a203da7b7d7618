#pragma once
// What the console answers when the desktop session is about to end (log-off or shut-down), and
// the save prompts of the close. Headless: the host shows the console, the messages and the save
// questions.
#include "platform/win_types.h"
#include "resources/resource_ids.h"

class ISessionEndHost {
 public:
  virtual ~ISessionEndHost() = default;
  virtual bool IsRunning() const = 0;
  // An automatic run ("-a") is under way (running, armed, a stage pending or its close coming):
  // nobody is there to answer a question.
  virtual bool IsUnattended() const = 0;
  // Shows the console; 0 when its password prompt was cancelled.
  virtual int ShowConsole() = 0;
  // The refusal during a run: the message of a log-off or of a shut-down.
  virtual void ShowRefusal(UINT messageId) = 0;
  // Some profile page holds unsaved changes.
  virtual bool AnyProfileModified() const = 0;
  // Each changed page asks whether to save; false when a page the user wanted saved was not.
  virtual bool SaveModifiedProfiles() = 0;
};

// TRUE when the session may end. Attended: the console is shown first (a cancelled password
// prompt refuses); during a run the refusal is shown; otherwise changed profiles are offered for
// saving, and a save the user asked for but that did not happen refuses. Unattended: nothing is
// shown or asked; a run refuses, an idle console allows.
BOOL DecideEndSession(ISessionEndHost& host, BOOL logOff);

// The save prompts of the close: 1 to go on closing, 0 when a save the user asked for did not
// happen (the console stays open). Unattended: nothing is asked, 1.
int PromptSaveOnClose(ISessionEndHost& host);
