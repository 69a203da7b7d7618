#pragma once
// How a page model sees its shown page, and the window half it keeps.

// The shown page, as the model sees it (the window half while a sheet shows it).
class IConfigPageView {
 public:
  virtual ~IConfigPageView() = default;
  virtual bool IsInWizard() const = 0;
  // In a wizard: Back and Next enabled.
  virtual void EnableBackAndNext() = 0;
  // The sheet's Cancel button becomes Close.
  virtual void CancelToClose() = 0;
};

// The window half of a page, made by the window layer and kept by the model.
class IConfigPageWindow {
 public:
  virtual ~IConfigPageWindow() = default;
};
