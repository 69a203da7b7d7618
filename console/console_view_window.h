#pragma once
// The console view's window: a panel whose timers, close and commands go to the view through
// the handlers it is given. A command the view does not handle goes on to the parent (the frame
// or the host). Also the counter of the modal dialogs open while the window exists.
#include <functional>
#include <map>
#include <memory>

#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/timer.h>

class CConsoleViewWindow : public wxPanel {
 public:
  struct Handlers {
    std::function<void(int)> onTimer;    // a timer of the window has fired (its id)
    std::function<bool(int)> onCommand;  // false passes the command on to the parent
    std::function<void()> onClose;       // the window is closing
  };

  CConsoleViewWindow(wxWindow* parent, const wxRect& rect, int id, Handlers handlers);
  // Stops every timer.
  ~CConsoleViewWindow() override;
  // The window's timer of an id, made at its first use.
  wxTimer& Timer(int id);

 private:
  Handlers m_handlers;
  std::map<int, std::unique_ptr<wxTimer>> m_timers;
};

// Counts the modal dialogs open in the process while it exists: an armed start and the close of
// an automatic run wait while one is.
class CModalDialogCounter : public wxModalDialogHook {
 public:
  CModalDialogCounter() { Register(); }
  ~CModalDialogCounter() override { Unregister(); }
  int Count() const { return m_nOpen; }

 protected:
  int Enter(wxDialog*) override {
    ++m_nOpen;
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {
    if (m_nOpen > 0) --m_nOpen;
  }

 private:
  int m_nOpen = 0;
};
