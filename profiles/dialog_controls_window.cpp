/*
 * Lets the profile models reach a wx window's children by id, each call looking the id up below
 * the held window. Texts go through a wxTextEntry's value, or otherwise the label, converted to
 * and from code page 932. Checks apply only to check boxes and radio buttons. A null window or an
 * unknown id makes every call do nothing, or answer false or nothing. The free functions bind
 * fields to a window and recover the window from bound controls.
 */
#include "profiles/dialog_controls_window.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include "platform/gui/wx_text.h"

wxWindow* CWindowControls::Control(int id) const { return m_pWindow ? m_pWindow->FindWindow(id) : nullptr; }

bool CWindowControls::HasControl(int id) const { return Control(id) != nullptr; }

bool CWindowControls::GetText(int id, std::string& text) const {
  wxWindow* c = Control(id);
  if (!c) return false;
  wxString value;
  // Edit controls give their value; static texts, buttons and other windows give their label.
  if (auto* entry = dynamic_cast<wxTextEntry*>(c)) value = entry->GetValue();
  else value = c->GetLabel();
  auto cp = plat::gui::FromWx(value);
  // On a failed conversion the caller's text is left untouched.
  if (!cp) return false;
  text = *cp;
  return true;
}

void CWindowControls::SetText(int id, const std::string& text) {
  wxWindow* c = Control(id);
  if (!c) return;
  // ChangeValue, unlike SetValue, sends no text-change event, so filling the fields does not look
  // like typing.
  if (auto* entry = dynamic_cast<wxTextEntry*>(c)) entry->ChangeValue(plat::gui::ToWx(text));
  else c->SetLabel(plat::gui::ToWx(text));
}

std::optional<int> CWindowControls::GetCheck(int id) const {
  wxWindow* c = Control(id);
  // dynamic_cast of a null control yields null, so a missing id ends in nullopt.
  if (auto* box = dynamic_cast<wxCheckBox*>(c)) return box->GetValue() ? 1 : 0;
  if (auto* radio = dynamic_cast<wxRadioButton*>(c)) return radio->GetValue() ? 1 : 0;
  return std::nullopt;
}

void CWindowControls::SetCheck(int id, int checked) {
  wxWindow* c = Control(id);
  // Any nonzero value checks the control, for example 2; other kinds of control ignore the call.
  if (auto* box = dynamic_cast<wxCheckBox*>(c)) box->SetValue(checked != 0);
  else if (auto* radio = dynamic_cast<wxRadioButton*>(c)) radio->SetValue(checked != 0);
}

void CWindowControls::Enable(int id, bool enable) {
  if (wxWindow* c = Control(id)) c->Enable(enable);
}

bool CWindowControls::IsEnabled(int id) const {
  wxWindow* c = Control(id);
  // Unlike CDialogFields, a missing control reads as disabled here.
  return c && c->IsEnabled();
}

void CWindowControls::Show(int id, bool show) {
  if (wxWindow* c = Control(id)) c->Show(show);
}

void CWindowControls::Focus(int id) {
  if (wxWindow* c = Control(id)) c->SetFocus();
}

void AttachFields(CDialogFields& fields, wxWindow* window) {
  fields.Attach(std::make_unique<CWindowControls>(window));
}

wxWindow* WindowOf(const IDialogControls* controls) {
  // Only controls made by this layer carry a window.
  auto* window = dynamic_cast<const CWindowControls*>(controls);
  return window ? window->GetWindow() : nullptr;
}

wxWindow* FieldsWindow(const CDialogFields& fields) { return WindowOf(fields.GetControls()); }
