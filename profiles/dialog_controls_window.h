#pragma once
// The controls of a wx window as the profile models see them (IDialogControls), and the way
// back from such controls to their window.
#include <memory>

#include "profiles/dialog_controls.h"

class wxWindow;

class CWindowControls : public IDialogControls {
 public:
  explicit CWindowControls(wxWindow* window) : m_pWindow(window) {}
  wxWindow* GetWindow() const { return m_pWindow; }

  bool HasControl(int id) const override;
  bool GetText(int id, std::string& text) const override;
  void SetText(int id, const std::string& text) override;
  std::optional<int> GetCheck(int id) const override;
  void SetCheck(int id, int checked) override;
  void Enable(int id, bool enable) override;
  bool IsEnabled(int id) const override;
  void Show(int id, bool show) override;
  void Focus(int id) override;

 private:
  wxWindow* Control(int id) const;
  wxWindow* m_pWindow;
};

// Binds the fields to the window's controls.
void AttachFields(CDialogFields& fields, wxWindow* window);
// The window of controls made by this layer (null for null or other controls).
wxWindow* WindowOf(const IDialogControls* controls);
// The window the fields are bound to (null when none).
wxWindow* FieldsWindow(const CDialogFields& fields);

// A window as the parent handle of a profile question asked by window code, for the length of
// the call: ui.ShowMessage(WindowParent(window), ...).
class WindowParent {
 public:
  explicit WindowParent(wxWindow* window) : m_controls(window) {}
  operator IDialogControls*() { return m_controls.GetWindow() ? &m_controls : nullptr; }

 private:
  CWindowControls m_controls;
};
