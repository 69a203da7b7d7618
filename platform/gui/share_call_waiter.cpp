/*
 * Installs the share-call waiter: with input disabled and a busy cursor, it lets wx handle pending
 * events every 10 ms until done turns true.
 */
#include "platform/gui/share_call_waiter.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

#include "platform/file_system.h"

namespace plat::gui {

void InstallShareCallWaiter() {
  fs::SetShareCallWaiter([](const std::atomic<bool>& done) {
    const wxWindowDisabler noInput;
    const wxBusyCursor busy;
    while (!done) {
      if (wxTheApp) wxTheApp->Yield(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

}  // namespace plat::gui
