#pragma once
// Message boxes with the Windows button, icon and default-button flags and results.
// Texts are code page 932. Without a display (no wx application, or off the user-interface
// thread) the caption and text go to stderr and the default button's answer comes back.
#include <functional>
#include <string>
#include <vector>

#include "resources/resource_ids.h"  // IDOK ... IDNO, the ids of the box's windows

class wxWindow;

enum : long {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON1 = 0x0,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFMASK = 0xF00,
};

namespace plat::gui {
// Shows a modal box and returns the IDxxx of the button pressed. parent may be null.
int MessageBox(wxWindow* parent, const std::string& textCp932, const std::string& captionCp932, long style);

// The answer of the box's default button (MB_DEFBUTTONn; the first button when n is out of range).
int DefaultAnswer(long style);
// The answers of the box's buttons, left to right; the answer of Esc and the close box.
std::vector<int> ButtonAnswers(long style);
int CloseAnswer(long style);
// The answer whose button's mnemonic is the letter key (either case), as a box answers a letter
// pressed alone; 0 when no button has it.
int AnswerOfKey(long style, int key);
// Ids of the box's windows: the picture, the text, and each button (kButtonIdBase + its answer);
// shorter names of the resource ids, for the tests that look for the windows.
inline constexpr int kPictureId = IDC_MSGBOX_PICTURE;
inline constexpr int kTextId = IDC_MSGBOX_TEXT;
inline constexpr int kButtonIdBase = IDC_MSGBOX_BUTTON_BASE;

// Tests install a hook that receives every box instead of the screen (an empty hook restores
// the normal behaviour). Returns the hook that was installed before.
using MessageBoxHook =
    std::function<int(wxWindow* parent, const std::string& textCp932, const std::string& captionCp932, long style)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
}  // namespace plat::gui
