#pragma once
// The controls of a dialog or page by id, and the values a dialog's data exchange works on.
// CDialogFields keeps every value it is given; while the window is shown it is bound to the
// window's controls (an IDialogControls of the window layer), without a window the values it
// keeps are the controls, so data exchange also runs without a display.
#include <map>
#include <memory>
#include <optional>
#include <string>

// The controls of a shown dialog or page, reached by id. Texts are code page 932.
class IDialogControls {
 public:
  virtual ~IDialogControls() = default;
  virtual bool HasControl(int id) const = 0;
  // The control's text; false when the control holds text that code page 932 cannot hold.
  virtual bool GetText(int id, std::string& text) const = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  // The check of a check box or radio button; nothing for other controls (and missing ones).
  virtual std::optional<int> GetCheck(int id) const = 0;
  virtual void SetCheck(int id, int checked) = 0;
  virtual void Enable(int id, bool enable) = 0;
  virtual bool IsEnabled(int id) const = 0;
  virtual void Show(int id, bool show) = 0;
  virtual void Focus(int id) = 0;
};

class CDialogFields {
 public:
  CDialogFields();
  ~CDialogFields();
  CDialogFields(CDialogFields&&) noexcept;
  CDialogFields& operator=(CDialogFields&&) noexcept;

  // Binds to a shown window's controls and stores the held values into them.
  void Attach(std::unique_ptr<IDialogControls> controls);
  // Keeps the controls' last values and lets them go.
  void Detach();
  // The bound controls (null without a window): the parent handle of messages about them.
  IDialogControls* GetControls() const { return m_pControls.get(); }

  // False when the control's text cannot be held in code page 932.
  bool GetText(int id, std::string& text) const;
  std::string GetText(int id) const;
  void SetText(int id, const std::string& text);
  int GetCheck(int id) const;
  void SetCheck(int id, int checked);
  void Enable(int id, bool enable);
  bool IsEnabled(int id) const;
  void Show(int id, bool show);
  void Focus(int id);
  // The last control given the focus through Focus (0 when none).
  int GetFocusId() const { return m_nFocus; }

 private:
  std::unique_ptr<IDialogControls> m_pControls;
  std::map<int, std::string> m_texts;
  std::map<int, int> m_checks;
  std::map<int, bool> m_enabled;
  int m_nFocus = 0;
};
