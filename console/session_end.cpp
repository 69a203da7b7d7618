/*
 * Decides whether the desktop session may end and runs the save prompts of the close, leaving the
 * console, the messages and the save questions to the ISessionEndHost passed in.
 */
#include "console/session_end.h"

BOOL DecideEndSession(ISessionEndHost& host, BOOL logOff) {
  if (host.IsUnattended()) return host.IsRunning() ? FALSE : TRUE;
  if (host.ShowConsole() == 0) return FALSE;
  if (host.IsRunning()) {
    host.ShowRefusal(logOff ? IDS_END_LOGOFF_RUNNING : IDS_END_SHUTDOWN_RUNNING);
    return FALSE;
  }
  if (host.AnyProfileModified() && !host.SaveModifiedProfiles()) return FALSE;
  return TRUE;
}

int PromptSaveOnClose(ISessionEndHost& host) {
  if (host.IsUnattended()) return 1;
  return host.SaveModifiedProfiles() ? 1 : 0;
}
