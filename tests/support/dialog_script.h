#pragma once
// Drives modal dialogs in window tests: each dialog that opens gets the next step of a script,
// run from inside the dialog's own event loop once it shows (by a timer, which also fires where
// pending calls of an outer handler cannot run). Buttons are pressed as a click
// would (the button's event, which goes on to the dialog when the button does not handle it).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace testenv {

class DialogScript : public wxModalDialogHook {
 public:
  using Step = std::function<void(wxDialog*)>;
  explicit DialogScript(std::vector<Step> steps = {}) : m_steps(std::move(steps)) { Register(); }
  ~DialogScript() override { Unregister(); }
  void Add(Step step) { m_steps.push_back(std::move(step)); }
  // Dialogs that opened so far, and those that found no step left.
  int Opened() const { return m_opened; }
  int Unscripted() const { return m_unscripted; }

 protected:
  int Enter(wxDialog* dialog) override {
    const std::size_t index = static_cast<std::size_t>(m_opened++);
    Step step;
    if (index < m_steps.size()) {
      step = m_steps[index];
    } else {
      ++m_unscripted;
      step = [](wxDialog* d) { d->EndModal(wxID_CANCEL); };  // never left hanging
    }
    auto timer = std::make_unique<wxTimer>();
    timer->Bind(wxEVT_TIMER, [step, dialog](wxTimerEvent&) { step(dialog); });
    timer->StartOnce(1);
    m_timers.push_back(std::move(timer));
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::vector<Step> m_steps;
  std::vector<std::unique_ptr<wxTimer>> m_timers;
  int m_opened = 0;
  int m_unscripted = 0;
};

inline void Click(wxWindow* parent, int id) {
  wxWindow* button = parent->FindWindow(id);
  if (!button) return;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

inline void Type(wxWindow* parent, int id, const char* utf8) {
  if (auto* edit = dynamic_cast<wxTextCtrl*>(parent->FindWindow(id))) edit->ChangeValue(wxString::FromUTF8(utf8));
}

inline void Check(wxWindow* parent, int id, bool on) {
  wxWindow* w = parent->FindWindow(id);
  if (auto* box = dynamic_cast<wxCheckBox*>(w)) {
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
  } else if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
  }
}

}  // namespace testenv
