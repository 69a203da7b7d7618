#pragma once
// Runs a console frame's modal loop with test steps: the steps run one after another once the
// loop is running, each after the events of the step before; a safety stop ends a console that
// hangs (the test fails).
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>

#include "console/copy_frame.h"

namespace testenv {
inline int RunConsoleSteps(CCopyFrame& frame, std::vector<std::function<void()>> steps,
                           const std::function<void()>& onHang = {}, int limitMs = 60000) {
  auto next = std::make_shared<std::function<void(std::size_t)>>();
  *next = [steps, next](std::size_t i) {
    if (i >= steps.size()) return;
    steps[i]();
    wxTheApp->CallAfter([next, i] { (*next)(i + 1); });
  };
  wxTheApp->CallAfter([next] { (*next)(0); });
  wxTimer safety;
  safety.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "the console did not end";
    if (onHang) onHang();
    frame.EndDialog(-99);
  });
  safety.StartOnce(limitMs);
  return frame.DoModal();
}
}  // namespace testenv
