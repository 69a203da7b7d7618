/*
 * Shows a Windows-style message box with wx. The MB_ style decides the buttons and their answers
 * (Buttons), the default button, the answer on closing and a picture drawn here. ShowBox gives
 * each button the id IDC_MSGBOX_BUTTON_BASE plus its answer, so ShowModal's result maps back to an
 * answer. MessageBox first hands the call to a hook set through SetMessageBoxHook. Without a hook,
 * when no GUI can be shown from this thread, it prints the text to stderr and returns the default
 * answer.
 */
#include "platform/gui/message_box.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <algorithm>
#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "platform/cp932.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/wx_text.h"

namespace plat::gui {
namespace {
std::mutex g_hookMutex;
// While set, it replaces the box for every caller; read and written only under g_hookMutex.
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
  // The default-button bits are shifted down by 8, e.g. a value of 0x100 in a yes/no box gives
  // index 1, IDNO; an index past the buttons falls back to the first.
  const std::size_t index = static_cast<std::size_t>((style & MB_DEFMASK) >> 8);
  return index < buttons.size() ? buttons[index] : buttons.front();
}

std::vector<int> ButtonAnswers(long style) { return Buttons(style); }

// Esc or the close box: the cancel button where there is one, else the last button (IDNO of a
// yes/no box, IDIGNORE of abort/retry/ignore, IDOK of a lone OK).
int CloseAnswer(long style) {
  const std::vector<int> buttons = Buttons(style);
  for (int b : buttons)
    if (b == IDCANCEL) return b;
  return buttons.back();
}

namespace {
const char* ButtonLabel(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "キャンセル";
    case IDABORT: return "中止(&A)";
    case IDRETRY: return "再試行(&R)";
    case IDIGNORE: return "無視(&I)";
    case IDYES: return "はい(&Y)";
    case IDNO: return "いいえ(&N)";
    default: return "";
  }
}

// The box's picture, drawn here (GTK 3 shows no picture in its own message dialog, and icon
// themes differ between desktops): a red disc with a cross for an error, a yellow triangle with
// "!" for a warning, a blue disc with "?" or "i" for a question or information.
wxBitmap BoxPicture(long style, int size) {
  const long kind = style & MB_ICONMASK;
  if (kind == 0) return wxBitmap();
  wxImage image(size, size);
  image.InitAlpha();
  // Every pixel starts transparent, so only what is drawn below shows around the shape.
  std::fill_n(image.GetAlpha(), size * size, 0);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
  if (!gc) return wxBitmap();
  gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
  const double s = size;
  wxColour fill, mark(255, 255, 255);
  wxString sign;
  if (kind == MB_ICONWARNING) {
    fill = wxColour(0xfc, 0xc6, 0x2b);
    mark = wxColour(0x2e, 0x34, 0x36);
    sign = "!";
    wxGraphicsPath path = gc->CreatePath();
    path.MoveToPoint(s / 2, s * 0.06);
    path.AddLineToPoint(s * 0.97, s * 0.92);
    path.AddLineToPoint(s * 0.03, s * 0.92);
    path.CloseSubpath();
    // The outline scales with the picture, at least 1 px: 32 px gives 1, 48 gives 2.
    gc->SetPen(wxPen(wxColour(0xc4, 0xa0, 0x00), std::max(1, size / 24)));
    gc->SetBrush(wxBrush(fill));
    gc->DrawPath(path);
  } else {
    fill = kind == MB_ICONERROR ? wxColour(0xcc, 0x00, 0x00) : wxColour(0x34, 0x65, 0xa4);
    sign = kind == MB_ICONERROR ? "" : kind == MB_ICONQUESTION ? "?" : "i";
    gc->SetPen(wxPen(fill.ChangeLightness(80), std::max(1, size / 24)));
    gc->SetBrush(wxBrush(fill));
    gc->DrawEllipse(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
    if (kind == MB_ICONERROR) {
      gc->SetPen(wxPen(mark, std::max(2, size / 8)));
      gc->StrokeLine(s * 0.32, s * 0.32, s * 0.68, s * 0.68);
      gc->StrokeLine(s * 0.68, s * 0.32, s * 0.32, s * 0.68);
    }
  }
  if (!sign.empty()) {
    // The sign's font height is 5/8 of the picture, e.g. 20 px for a 32 px picture.
    gc->SetFont(wxFont(wxFontInfo(wxSize(0, size * 5 / 8)).Bold().Family(wxFONTFAMILY_SWISS)), mark);
    double w = 0, h = 0;
    gc->GetTextExtent(sign, &w, &h);
    // The warning's sign sits in the triangle's wider lower part, its bottom at 88% of the height;
    // other signs are centred.
    gc->DrawText(sign, (s - w) / 2, kind == MB_ICONWARNING ? s * 0.88 - h : (s - h) / 2);
  }
  gc.reset();  // the picture is in the image once the context goes
  return wxBitmap(image);
}

// The box as a dialog of our own: picture, text, and the buttons in the order of their answers
// at the right, as the console's other dialogs place OK and キャンセル.
int ShowBox(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
  wxDialog dlg(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  ApplyDialogFont(&dlg);
  constexpr int kGap = 10;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  const wxBitmap picture = BoxPicture(style, dlg.FromDIP(32));
  // With no icon bits the bitmap is invalid and the text starts at the left edge.
  if (picture.IsOk()) row->Add(new wxStaticBitmap(&dlg, IDC_MSGBOX_PICTURE, picture), 0, wxRIGHT, 2 * kGap);
  auto* label = new wxStaticText(&dlg, IDC_MSGBOX_TEXT, text);
  label->Wrap(dlg.FromDIP(440));
  row->Add(label, 1, wxALIGN_CENTER_VERTICAL);
  top->Add(row, 1, wxEXPAND | wxALL, 2 * kGap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  const int def = DefaultAnswer(style);
  wxButton* defButton = nullptr;
  for (int answer : Buttons(style)) {
    auto* button = new wxButton(&dlg, IDC_MSGBOX_BUTTON_BASE + answer, wxString::FromUTF8(ButtonLabel(answer)));
    buttons->Add(button, 0, wxLEFT, kGap / 2);
    // Ending with the base plus the answer lets the code after ShowModal subtract the base to
    // recover the answer.
    button->Bind(wxEVT_BUTTON, [&dlg, answer](wxCommandEvent&) { dlg.EndModal(IDC_MSGBOX_BUTTON_BASE + answer); });
    if (answer == def) defButton = button;
  }
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  dlg.SetSizerAndFit(top);
  dlg.Bind(wxEVT_CHAR_HOOK, [&dlg, style](wxKeyEvent& event) {
    // A button's letter pressed without modifiers answers at once; any other key goes on to the
    // dialog's own handling, such as Esc, Return or Tab.
    const int answer = event.HasAnyModifiers() ? 0 : AnswerOfKey(style, event.GetKeyCode());
    if (answer) dlg.EndModal(IDC_MSGBOX_BUTTON_BASE + answer);
    else event.Skip();
  });
  // Esc and the close box end with the close answer; the affirmative id ties Return to the default
  // answer.
  dlg.SetEscapeId(IDC_MSGBOX_BUTTON_BASE + CloseAnswer(style));
  dlg.SetAffirmativeId(IDC_MSGBOX_BUTTON_BASE + def);
  if (defButton) {
    defButton->SetDefault();
    defButton->SetFocus();
  }
  dlg.CentreOnParent();
  const int result = dlg.ShowModal() - IDC_MSGBOX_BUTTON_BASE;
  for (int answer : Buttons(style))
    if (answer == result) return answer;
  // Any result that is not one of this box's answers counts as closing the box.
  return CloseAnswer(style);
}
}  // namespace

int AnswerOfKey(long style, int key) {
  // Only ASCII letters match, e.g. 'y' or 'Y' in a yes/no box meets the letter after "(&" in the
  // yes label and gives IDYES; the OK and cancel labels carry no letter.
  if (key <= 0 || key > 0x7F || !std::isalpha(key)) return 0;
  for (int answer : Buttons(style)) {
    const char* mark = std::strstr(ButtonLabel(answer), "(&");
    if (mark && std::toupper(static_cast<unsigned char>(mark[2])) == std::toupper(key)) return answer;
  }
  return 0;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard lock(g_hookMutex);
  return std::exchange(g_hook, std::move(hook));
}

int MessageBox(wxWindow* parent, const std::string& textCp932, const std::string& captionCp932, long style) {
  MessageBoxHook hook;
  {
    std::lock_guard lock(g_hookMutex);
    // Copied so the hook runs without the lock held, which lets it call SetMessageBoxHook itself.
    hook = g_hook;
  }
  if (hook) return hook(parent, textCp932, captionCp932, style);

  // No application object, a non-GUI one, or a call off the main thread cannot show a dialog.
  if (!CanShowWindows()) {
    std::fprintf(stderr, "%s: %s\n", cp932::ToUtf8Lossy(captionCp932).c_str(),
                 cp932::ToUtf8Lossy(textCp932).c_str());
    return DefaultAnswer(style);
  }
  return ShowBox(parent, ToWx(textCp932), ToWx(captionCp932), style);
}
}  // namespace plat::gui
