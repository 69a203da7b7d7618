#include "platform/gui/label_mnemonics.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/window.h>

namespace plat::gui {

wchar_t MnemonicOf(const wxString& label) {
  for (size_t i = 0; i + 1 < label.length(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<wchar_t>(wxToupper(label[i + 1].GetValue()));
  }
  return 0;
}

namespace {
bool Usable(wxWindow* w) { return w->IsShown() && w->IsEnabled(); }

// Where the focus goes in a field: the field, or the first part of a field made of parts (a
// date box's text); null when it takes none.
wxWindow* FocusIn(wxWindow* field) {
  for (wxWindow* part : field->GetChildren())
    if (!part->IsTopLevel() && Usable(part) && part->CanAcceptFocus()) return part;
  return field->CanAcceptFocus() ? field : nullptr;
}

// The first field of a sizer's item: its window, or the first field of its sizer.
wxWindow* FieldOf(wxSizerItem* item) {
  if (!item->IsShown()) return nullptr;
  if (wxWindow* window = item->GetWindow())
    return window->IsTopLevel() || !Usable(window) || dynamic_cast<wxStaticText*>(window) ? nullptr : FocusIn(window);
  if (wxSizer* sizer = item->GetSizer()) {
    for (wxSizerItem* inner : sizer->GetChildren())
      if (wxWindow* field = FieldOf(inner)) return field;
  }
  return nullptr;
}

// The field a label stands before: the next field in the label's sizer (where the page shows
// it, whatever the order the windows were made in), else among the label's later siblings.
wxWindow* FieldAfter(wxWindow* label) {
  if (wxSizer* sizer = label->GetContainingSizer()) {
    bool after = false;
    for (wxSizerItem* item : sizer->GetChildren()) {
      if (item->GetWindow() == label) {
        after = true;
      } else if (after) {
        if (wxWindow* field = FieldOf(item)) return field;
      }
    }
  }
  bool after = false;
  for (wxWindow* sibling : label->GetParent()->GetChildren()) {
    if (sibling == label) {
      after = true;
    } else if (after && !sibling->IsTopLevel() && Usable(sibling) && !dynamic_cast<wxStaticText*>(sibling)) {
      if (wxWindow* focus = FocusIn(sibling)) return focus;
    }
  }
  return nullptr;
}

wxWindow* Find(wxWindow* parent, wchar_t letter, bool* isLabelField) {
  for (wxWindow* child : parent->GetChildren()) {
    if (child->IsTopLevel() || !child->IsShown()) continue;
    if (MnemonicOf(child->GetLabel()) == letter) {
      if (dynamic_cast<wxStaticText*>(child)) {
        if (wxWindow* field = FieldAfter(child)) {
          *isLabelField = true;
          return field;
        }
      } else if (child->IsEnabled()) {
        *isLabelField = false;
        return child;
      }
    }
    if (wxWindow* found = Find(child, letter, isLabelField)) return found;
  }
  return nullptr;
}

class LabelLetterHook : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    dialog->Bind(wxEVT_CHAR_HOOK, &LabelLetterHook::OnCharHook, this);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override { dialog->Unbind(wxEVT_CHAR_HOOK, &LabelLetterHook::OnCharHook, this); }

 private:
  // The toolkit knows no field of a label: the label's letter is taken here, the letters of
  // buttons and boxes are left to it.
  void OnCharHook(wxKeyEvent& event) {
    event.Skip();
    const int key = event.GetKeyCode();
    if (event.GetModifiers() != wxMOD_ALT || key > 0x7F || !wxIsalnum(key)) return;
    auto* dialog = dynamic_cast<wxWindow*>(event.GetEventObject());
    wxWindow* top = dialog ? wxGetTopLevelParent(dialog) : nullptr;
    bool isLabelField = false;
    wxWindow* target = top ? MnemonicTarget(top, static_cast<wchar_t>(wxToupper(key)), &isLabelField) : nullptr;
    if (target == nullptr || !isLabelField) return;
    event.Skip(false);
    target->SetFocus();
  }
};
}  // namespace

wxWindow* MnemonicTarget(wxWindow* top, wchar_t letter, bool* isLabelField) {
  bool labelField = false;
  wxWindow* found = Find(top, letter, &labelField);
  if (isLabelField) *isLabelField = labelField;
  return found;
}

void LetLabelsFocusTheirFields() {
  static LabelLetterHook* hook = nullptr;
  if (hook != nullptr) return;
  hook = new LabelLetterHook;
  hook->Register();
}

}  // namespace plat::gui
