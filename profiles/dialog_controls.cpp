/*
 * Keeps a dialog's values in maps keyed by control id and mirrors them onto an IDialogControls
 * while one is bound. Every write records into the maps first and then forwards to the bound
 * controls. Every read prefers the bound control and otherwise falls back to the kept value.
 * Attach pushes the kept values into new controls, and Detach copies texts and checks back before
 * letting the controls go. Shown state is never kept, so only texts, checks and enabled states
 * survive a rebind.
 */
#include "profiles/dialog_controls.h"

CDialogFields::CDialogFields() = default;
CDialogFields::~CDialogFields() = default;
CDialogFields::CDialogFields(CDialogFields&&) noexcept = default;
CDialogFields& CDialogFields::operator=(CDialogFields&&) noexcept = default;

void CDialogFields::Attach(std::unique_ptr<IDialogControls> controls) {
  m_pControls = std::move(controls);
  // Replays texts, then checks, then enabled states; ids the window lacks keep their values for a
  // later Attach.
  for (const auto& [id, text] : m_texts) SetText(id, text);
  for (const auto& [id, checked] : m_checks) SetCheck(id, checked);
  for (const auto& [id, enabled] : m_enabled) Enable(id, enabled);
}

void CDialogFields::Detach() {
  if (!m_pControls) return;
  // When the window's text cannot be held in code page 932, GetText leaves the kept string as it
  // was. Enabled states are not read back: the kept one is the last given to Enable.
  for (auto& [id, text] : m_texts) GetText(id, text);
  // Ids that are not check boxes or radio buttons fall back to the kept value, so they stay
  // unchanged.
  for (auto& [id, checked] : m_checks) checked = GetCheck(id);
  m_pControls.reset();
}

bool CDialogFields::GetText(int id, std::string& text) const {
  // A missing control, or no window at all, still succeeds, giving the kept text or an empty
  // string.
  if (m_pControls && m_pControls->HasControl(id)) return m_pControls->GetText(id, text);
  auto it = m_texts.find(id);
  text = it == m_texts.end() ? std::string() : it->second;
  return true;
}

// A failed conversion is not reported here; the result is then empty.
std::string CDialogFields::GetText(int id) const {
  std::string text;
  GetText(id, text);
  return text;
}

void CDialogFields::SetText(int id, const std::string& text) {
  // Stored even when the control is missing, so a later Attach applies it.
  m_texts[id] = text;
  if (m_pControls && m_pControls->HasControl(id)) m_pControls->SetText(id, text);
}

int CDialogFields::GetCheck(int id) const {
  // GetCheck gives nothing for controls other than check boxes and radio buttons, and the kept
  // value is used then; an id never set reads 0.
  if (m_pControls)
    if (std::optional<int> checked = m_pControls->GetCheck(id)) return *checked;
  auto it = m_checks.find(id);
  return it == m_checks.end() ? 0 : it->second;
}

void CDialogFields::SetCheck(int id, int checked) {
  m_checks[id] = checked;
  if (m_pControls) m_pControls->SetCheck(id, checked);
}

void CDialogFields::Enable(int id, bool enable) {
  m_enabled[id] = enable;
  if (m_pControls && m_pControls->HasControl(id)) m_pControls->Enable(id, enable);
}

bool CDialogFields::IsEnabled(int id) const {
  if (m_pControls && m_pControls->HasControl(id)) return m_pControls->IsEnabled(id);
  auto it = m_enabled.find(id);
  // An id never passed to Enable counts as enabled.
  return it == m_enabled.end() || it->second;
}

void CDialogFields::Show(int id, bool show) {
  if (m_pControls && m_pControls->HasControl(id)) m_pControls->Show(id, show);
}

void CDialogFields::Focus(int id) {
  // Recorded even without a window, so a failed check still reports its field through GetFocusId.
  m_nFocus = id;
  if (m_pControls && m_pControls->HasControl(id)) m_pControls->Focus(id);
}
