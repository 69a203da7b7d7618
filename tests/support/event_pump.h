#pragma once
// Runs the window events of a test until a condition holds.
#include <functional>

#include <wx/app.h>
#include <wx/evtloop.h>

namespace testenv {
// Handles events until done() holds, for at most limit turns of about 10 ms; whether it holds.
inline bool PumpUntil(const std::function<bool()>& done, int limit = 3000) {
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  for (int i = 0; i < limit && !done(); ++i) {
    while (loop.Pending()) loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    if (!done()) loop.DispatchTimeout(10);
  }
  return done();
}
}  // namespace testenv
