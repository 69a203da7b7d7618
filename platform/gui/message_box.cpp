#include "platform/gui/message_box.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "platform/cp932.h"
#include "platform/gui/wx_text.h"

namespace plat::gui {
namespace {
std::mutex g_hookMutex;
MessageBoxHook g_hook;

// The answers of the box's buttons, left to right.
std::vector<int> Buttons(long style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

bool CanShowWindows() { return wxTheApp != nullptr && wxTheApp->IsGUI() && wxIsMainThread(); }
}  // namespace

int DefaultAnswer(long style) {
  const std::vector<int> buttons = Buttons(style);
  const std::size_t index = static_cast<std::size_t>((style & MB_DEFMASK) >> 8);
  return index < buttons.size() ? buttons[index] : buttons.front();
}

long ToWxStyle(long style) {
  long wx = 0;
  const std::vector<int> buttons = Buttons(style);
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: wx = wxOK | wxCANCEL; break;
    case MB_ABORTRETRYIGNORE:
    case MB_YESNOCANCEL: wx = wxYES_NO | wxCANCEL; break;
    case MB_YESNO: wx = wxYES_NO; break;
    default: wx = wxOK; break;
  }
  const int def = DefaultAnswer(style);
  if (def == buttons.back() && buttons.size() > 1) {
    wx |= (wx & wxCANCEL) ? wxCANCEL_DEFAULT : wxNO_DEFAULT;
  } else if (buttons.size() == 3 && def == buttons[1]) {
    wx |= wxNO_DEFAULT;
  }
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR: wx |= wxICON_ERROR; break;
    case MB_ICONQUESTION: wx |= wxICON_QUESTION; break;
    case MB_ICONWARNING: wx |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: wx |= wxICON_INFORMATION; break;
    default: wx |= wxICON_NONE; break;
  }
  return wx;
}

int FromWxResult(long style, int wxId) {
  const std::vector<int> buttons = Buttons(style);
  switch (wxId) {
    case wxID_OK:
    case wxID_YES: return buttons[0];
    case wxID_NO: return buttons[1];
    // The cancel button, or the box closed without a choice: the last button (IDNO for yes/no).
    case wxID_CANCEL: return buttons.back();
    default: return DefaultAnswer(style);
  }
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard lock(g_hookMutex);
  return std::exchange(g_hook, std::move(hook));
}

int MessageBox(wxWindow* parent, const std::string& textCp932, const std::string& captionCp932, long style) {
  MessageBoxHook hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_hook;
  }
  if (hook) return hook(parent, textCp932, captionCp932, style);

  if (!CanShowWindows()) {
    std::fprintf(stderr, "%s: %s\n", cp932::ToUtf8Lossy(captionCp932).c_str(),
                 cp932::ToUtf8Lossy(textCp932).c_str());
    return DefaultAnswer(style);
  }
  wxMessageDialog dlg(parent, ToWx(textCp932), ToWx(captionCp932), ToWxStyle(style));
  switch (style & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      dlg.SetYesNoCancelLabels(wxString::FromUTF8("中止(&A)"), wxString::FromUTF8("再試行(&R)"),
                               wxString::FromUTF8("無視(&I)"));
      break;
    case MB_RETRYCANCEL:
      dlg.SetOKCancelLabels(wxString::FromUTF8("再試行(&R)"), wxString::FromUTF8("キャンセル"));
      break;
    default: break;
  }
  return FromWxResult(style, dlg.ShowModal());
}
}  // namespace plat::gui
