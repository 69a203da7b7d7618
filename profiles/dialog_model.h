#pragma once
// Base of the profile dialogs (the entries, the advanced settings, the server list): the run of
// the modal dialog as its model sees it, without a window. The window is a class of the window
// layer, which the context's IDialogModelWindows builds when the model runs modally.
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "profiles/dialog_controls.h"
#include "profiles/profile_context.h"
#include "resources/resource_ids.h"

class CDialogModel;

// The shown dialog, as its model (an entry or another dialog) sees it while the dialog runs.
class IItemDialogView {
 public:
  virtual ~IItemDialogView() = default;
  // Ends the modal loop (the entry has recorded its result).
  virtual void EndModal(int result) = 0;
  // Something the fields do not show changed (a part of the dialog shown or hidden).
  virtual void StateChanged() = 0;
};

// Runs the dialog models' windows, chosen by the model's type; the window layer gives it in the
// context. Without one no dialog is shown: every run and every delete confirmation answers IDCANCEL.
class IDialogModelWindows {
 public:
  virtual ~IDialogModelWindows() = default;
  // The model's dialog, run modally; the model's result.
  virtual int RunDialog(CDialogModel& dialog) = 0;
  // The model's property sheet (a model that has one, the server's job); the sheet's result.
  virtual int RunSheet(CDialogModel& dialog) = 0;
  // The delete confirmation with an empty note: IDOK or IDCANCEL.
  virtual int ConfirmDeleteWithoutNote(IDialogControls* parent, const std::vector<std::string>& names) = 0;
};

class CDialogModel {
 public:
  // The context the dialog shows itself and asks its questions through.
  explicit CDialogModel(const CProfileContext& context = CProfileContext::None()) : m_context(context) {}
  virtual ~CDialogModel();
  CDialogModel(const CDialogModel&) = delete;
  CDialogModel& operator=(const CDialogModel&) = delete;

  // Runs the dialog modally through the context's windows and returns its result (IDOK or IDCANCEL).
  virtual int DoModal();
  // The dialog's title (code page 932).
  virtual std::string GetCaption() const = 0;
  // Fills the controls when a run starts.
  virtual BOOL OnInitDialog() = 0;

  virtual const CProfileContext& Context() const { return m_context; }
  void SetContext(const CProfileContext& context) { m_context = context; }

  // The controls the dialog is shown over (null: the top window).
  IDialogControls* GetParentControls() const { return m_pParent; }
  void SetParentControls(IDialogControls* pParent) { m_pParent = pParent; }
  // A parent the model keeps from then on.
  void SetParentControls(std::unique_ptr<IDialogControls> pParent);
  CDialogFields& Fields() { return m_fields; }

  // ---- A run of the dialog, driven by its window half. ----
  // Starts it: the result is IDCANCEL until OK or Cancel, the fields start afresh bound to the
  // controls, and the model fills them (OnInitDialog). The view hears of the end and of changes.
  void BeginDialog(std::unique_ptr<IDialogControls> controls, IItemDialogView* view);
  // Ends it: the fields keep the controls' last values. Returns the result.
  int FinishDialog();
  int GetModalResult() const { return m_nModalResult; }

 protected:
  // Records the result and ends a running dialog.
  void EndDialog(int nResult);
  // Tells a shown dialog that state other than the fields changed.
  void NotifyView();

 private:
  CProfileContext m_context;
  IDialogControls* m_pParent = nullptr;
  std::unique_ptr<IDialogControls> m_pKeptParent;
  CDialogFields m_fields;
  IItemDialogView* m_pView = nullptr;
  int m_nModalResult = IDCANCEL;
};
