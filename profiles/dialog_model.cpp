#include "profiles/dialog_model.h"

namespace {
IDialogModelWindows* g_pDialogModelWindows = nullptr;
}  // namespace

void InstallDialogModelWindows(IDialogModelWindows* windows) { g_pDialogModelWindows = windows; }
IDialogModelWindows* GetDialogModelWindows() { return g_pDialogModelWindows; }

CDialogModel::~CDialogModel() = default;

int CDialogModel::DoModal() {
  m_nModalResult = IDCANCEL;
  return g_pDialogModelWindows ? g_pDialogModelWindows->RunDialog(*this) : IDCANCEL;
}

void CDialogModel::SetParentControls(std::unique_ptr<IDialogControls> pParent) {
  m_pKeptParent = std::move(pParent);
  m_pParent = m_pKeptParent.get();
}

void CDialogModel::BeginDialog(std::unique_ptr<IDialogControls> controls, IItemDialogView* view) {
  m_nModalResult = IDCANCEL;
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
