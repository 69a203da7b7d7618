/*
 * A panel that passes timer, menu and close events to its handlers and owns one wxTimer per id.
 * Each timer targets the panel, so it fires back through the wxEVT_TIMER binding with its id.
 */
#include "console/console_view_window.h"

#include <utility>

CConsoleViewWindow::CConsoleViewWindow(wxWindow* parent, const wxRect& rect, int id, Handlers handlers)
    : wxPanel(parent, id, rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL | wxNO_BORDER),
      m_handlers(std::move(handlers)) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent& e) { m_handlers.onTimer(e.GetId()); });
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    if (!m_handlers.onCommand(e.GetId())) e.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    m_handlers.onClose();
    // Skip lets the default close handling run after the handler.
    e.Skip();
  });
}

CConsoleViewWindow::~CConsoleViewWindow() {
  for (auto& [id, timer] : m_timers) timer->Stop();
}

wxTimer& CConsoleViewWindow::Timer(int id) {
  std::unique_ptr<wxTimer>& timer = m_timers[id];
  if (!timer) timer = std::make_unique<wxTimer>(this, id);
  return *timer;
}
