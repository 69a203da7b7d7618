#pragma once
// The texts of the dialog templates' controls: (dialog id, control id) -> UTF-8 text, in
// resources/dialog_texts.cpp. A control without an id of its own is keyed by an IDT_ name of
// resources/resource_ids.h; IDT_CAPTION is the dialog's caption.

namespace plat {
// The text of a control of a dialog. A template without a text of its own for the control takes
// the one that several templates share (IDD_SHARED_TEXTS); "" when there is neither.
const char* DialogText(int dialogId, int controlId);
}  // namespace plat
