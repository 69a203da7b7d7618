// The run of a dialog model's window.
#include "profiles/dialog_model_window.h"

#include <wx/app.h>
#include <wx/dialog.h>

#include "platform/gui/dialog_font.h"
#include "platform/gui/window_placement.h"
#include "platform/gui/wx_text.h"
#include "profiles/dialog_controls_window.h"

// Non-null only while a run has the fields bound over its wxDialog; FinishDialog's Detach drops
// the binding.
wxDialog* ShownDialogOf(CDialogModel& model) { return dynamic_cast<wxDialog*>(FieldsWindow(model.Fields())); }

void SetParentWindow(CDialogModel& model, wxWindow* parent) {
  // A null parent clears the kept one, so Run falls back to the window's own choice.
  model.SetParentControls(parent ? std::make_unique<CWindowControls>(parent) : nullptr);
}

int CDialogModelWindow::Run() {
  // Order of parents: the model's parent window, then the fallback parent, then the application's
  // top window; it may remain null.
  wxWindow* parent = WindowOf(m_model.GetParentControls());
  if (!parent) parent = GetFallbackParent();
  if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
  wxDialog dlg(parent, wxID_ANY, plat::gui::ToWx(GetCaption()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE);
  plat::gui::ApplyDialogFont(&dlg);
  CreateControls(dlg);

  // Set before OnInitDialog runs; an EndModal at that point is ignored, because the dialog is not
  // modal yet.
  m_pDialog = &dlg;
  m_model.BeginDialog(std::make_unique<CWindowControls>(&dlg), this);
  OnInitDone(dlg);
  // At the size it opens with (the start may have folded parts of it away).
  plat::gui::CentreOverOwner(&dlg);
  dlg.ShowModal();
  // FinishDialog runs while the local dialog still exists, so Detach can read its controls' last
  // values.
  m_pDialog = nullptr;
  OnClosed();
  return m_model.FinishDialog();
}

void CDialogModelWindow::EndModal(int result) {
  // Every result other than IDCANCEL ends the loop as wxID_OK; Run returns the model's recorded
  // result, not the wx code.
  if (m_pDialog && m_pDialog->IsModal()) m_pDialog->EndModal(result == IDCANCEL ? wxID_CANCEL : wxID_OK);
}
