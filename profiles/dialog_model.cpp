/*
 * Runs a model's modal life: DoModal hands the model to the context's windows, which call
 * BeginDialog once the window exists and FinishDialog after the loop.
 */
#include "profiles/dialog_model.h"

CDialogModel::~CDialogModel() = default;

int CDialogModel::DoModal() {
  m_nModalResult = IDCANCEL;
  return Context().Windows().RunDialog(*this);
}

void CDialogModel::SetParentControls(std::unique_ptr<IDialogControls> pParent) {
  m_pKeptParent = std::move(pParent);
  // m_pParent points into the owned object, which is kept even if a raw parent later replaces the
  // pointer.
  m_pParent = m_pKeptParent.get();
}

void CDialogModel::BeginDialog(std::unique_ptr<IDialogControls> controls, IItemDialogView* view) {
  m_nModalResult = IDCANCEL;
  // A fresh object, so no value from an earlier run carries over into this one.
  m_fields = CDialogFields();
  m_fields.Attach(std::move(controls));
  m_pView = view;
  OnInitDialog();
}

int CDialogModel::FinishDialog() {
  m_pView = nullptr;
  m_fields.Detach();
  return m_nModalResult;
}

void CDialogModel::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_pView) m_pView->EndModal(nResult);
}

void CDialogModel::NotifyView() {
  if (m_pView) m_pView->StateChanged();
}
