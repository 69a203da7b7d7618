#pragma once
// The window halves of the dialog models: a wxDialog built each time the model runs, its
// controls bound to the model's fields, ended by the result the model records.
#include <string>

#include "profiles/dialog_model.h"

class wxDialog;
class wxListCtrl;
class wxWindow;
class CAdvancedDlg;
class CServerListDlg;

class CDialogModelWindow : public IItemDialogView {
 public:
  explicit CDialogModelWindow(CDialogModel& model) : m_model(model) {}
  ~CDialogModelWindow() override = default;
  CDialogModelWindow(const CDialogModelWindow&) = delete;
  CDialogModelWindow& operator=(const CDialogModelWindow&) = delete;

  // Builds the dialog over the model's parent (else the fallback parent, else the top window),
  // runs it modally and returns the model's result.
  int Run();

  void EndModal(int result) override;
  void StateChanged() override {}

 protected:
  // The dialog's title: the model's caption unless the window has its own.
  virtual std::string GetCaption() const { return m_model.GetCaption(); }
  // Where the dialog is shown when the model names no parent; null: the top window.
  virtual wxWindow* GetFallbackParent() const { return nullptr; }
  // The controls, the sizers and the bindings of the buttons.
  virtual void CreateControls(wxDialog& dlg) = 0;
  // After the model has filled the controls.
  virtual void OnInitDone(wxDialog&) {}
  // After the modal loop, before the window goes.
  virtual void OnClosed() {}
  // The dialog while it runs (null otherwise).
  wxDialog* GetDialog() const { return m_pDialog; }

 private:
  CDialogModel& m_model;
  wxDialog* m_pDialog = nullptr;
};

// Dialog 1007.
class CAdvancedDlgWindow : public CDialogModelWindow {
 public:
  explicit CAdvancedDlgWindow(CAdvancedDlg& dlg);

 protected:
  void CreateControls(wxDialog& dlg) override;
  void OnClosed() override;

 private:
  CAdvancedDlg& m_advanced;
};

class CServerListDlgWindow : public CDialogModelWindow {
 public:
  explicit CServerListDlgWindow(CServerListDlg& dlg);

 protected:
  void CreateControls(wxDialog& dlg) override;
  void OnInitDone(wxDialog& dlg) override;
  void OnClosed() override;

 private:
  CServerListDlg& m_list;
};

// The dialog a model shows at the moment (null when none).
wxDialog* ShownDialogOf(CDialogModel& model);
// Shows the model's dialog over the window from then on.
void SetParentWindow(CDialogModel& model, wxWindow* parent);
