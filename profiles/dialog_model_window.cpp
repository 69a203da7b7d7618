// The run of a dialog model's window, and the window implementation of IDialogModelWindows.
#include "profiles/dialog_model_window.h"

#include <wx/app.h>
#include <wx/dialog.h>

#include "console/delete_items_dlg.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/wx_text.h"
#include "profiles/advanced_dlg.h"
#include "profiles/dialog_controls_window.h"
#include "profiles/server_list_dlg.h"

namespace {
class CWxDialogModelWindows : public IDialogModelWindows {
 public:
  int RunDialog(CDialogModel& dialog) override {
    if (auto* p = dynamic_cast<CAdvancedDlg*>(&dialog)) return CAdvancedDlgWindow(*p).Run();
    if (auto* p = dynamic_cast<CServerListDlg*>(&dialog)) return CServerListDlgWindow(*p).Run();
    return IDCANCEL;
  }

  int ConfirmDeleteWithoutNote(IDialogControls* parent, const std::vector<std::string>& names) override {
    CDeleteItemsDlg dlg(WindowOf(parent));
    dlg.m_strNote.clear();
    for (const std::string& name : names) dlg.AddName(name);
    return dlg.DoModal();
  }
};
}  // namespace

IDialogModelWindows& WindowDialogModels() {
  static CWxDialogModelWindows windows;
  return windows;
}

wxDialog* ShownDialogOf(CDialogModel& model) { return dynamic_cast<wxDialog*>(FieldsWindow(model.Fields())); }

void SetParentWindow(CDialogModel& model, wxWindow* parent) {
  model.SetParentControls(parent ? std::make_unique<CWindowControls>(parent) : nullptr);
}

int CDialogModelWindow::Run() {
  wxWindow* parent = WindowOf(m_model.GetParentControls());
  if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
  wxDialog dlg(parent, wxID_ANY, plat::gui::ToWx(m_model.GetCaption()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE);
  plat::gui::ApplyDialogFont(&dlg);
  CreateControls(dlg);
  dlg.CentreOnParent();

  m_pDialog = &dlg;
  m_model.BeginDialog(std::make_unique<CWindowControls>(&dlg), this);
  OnInitDone(dlg);
  dlg.ShowModal();
  m_pDialog = nullptr;
  OnClosed();
  return m_model.FinishDialog();
}

void CDialogModelWindow::EndModal(int result) {
  if (m_pDialog && m_pDialog->IsModal()) m_pDialog->EndModal(result == IDCANCEL ? wxID_CANCEL : wxID_OK);
}
