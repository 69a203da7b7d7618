#include "console/console_help.h"

#include <wx/filename.h>
#include <wx/fs_zip.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "console/console_app.h"
#include "console/help_keys.h"
#include "console/help_line_breaks.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/gui/window_placement.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace {

void EnsureZipFileSystem() {
  static bool added = false;
  if (added) return;
  wxFileSystem::AddHandler(new wxZipFSHandler);
  added = true;
}

// The help window's count of index entries, which it keeps to itself.
struct HelpWindowParts : wxHtmlHelpWindow {
  using wxHtmlHelpWindow::m_IndexCountInfo;
};

// The toolkit writes the index count as "shown of all" in English, when it fills the index and
// after each search or listing of it: rewritten in Japanese as the window is made and after each
// of those. A label already in Japanese is left as it is.
void RelabelIndexCount(wxHtmlHelpWindow& window) {
  wxStaticText* count = window.*(&HelpWindowParts::m_IndexCountInfo);
  if (count == nullptr) return;
  long numbers[2];
  int found = 0;
  const wxString label = count->GetLabel();
  for (std::size_t i = 0; i < label.length() && found < 2;) {
    if (!wxIsdigit(label[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < label.length() && wxIsdigit(label[end])) ++end;
    label.Mid(i, end - i).ToLong(&numbers[found++]);
    i = end;
  }
  if (found < 2 || label != wxString::Format(_("%i of %i"), static_cast<int>(numbers[0]), static_cast<int>(numbers[1])))
    return;
  const std::string text =
      plat::FormatMessage(plat::LoadString(IDS_HELP_INDEX_COUNT), {std::int64_t{numbers[1]}, std::int64_t{numbers[0]}});
  count->SetLabel(wxString::FromUTF8(plat::cp932::ToUtf8Lossy(text)));
  count->GetParent()->Layout();
}

void CountIndexInJapanese(wxHtmlHelpWindow& window) {
  auto afterToolkit = [&window](wxCommandEvent& e) {
    e.Skip();  // the toolkit's own handler writes the count
    window.CallAfter([&window] { RelabelIndexCount(window); });
  };
  window.Bind(wxEVT_BUTTON, afterToolkit);
  window.Bind(wxEVT_TEXT_ENTER, afterToolkit);
  window.Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, afterToolkit);
}

// The help frame, its pages shown with line breaks between Japanese characters, opened beside
// the window it was asked from (where the window manager would put it anywhere).
class HelpController : public wxHtmlHelpController {
 public:
  explicit HelpController(wxWindow* owner) : wxHtmlHelpController(wxHF_DEFAULT_STYLE), m_owner(owner) {}

 protected:
  wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    BreakHelpLines(*frame->GetHelpWindow()->GetHtmlWindow());
    CountIndexInJapanese(*frame->GetHelpWindow());
    LetKeysChooseHelpTabs(*frame);
    wxWindow* owner = m_owner ? wxGetTopLevelParent(m_owner) : nullptr;
    if (owner && owner->IsShown()) {
      const wxRect rect = owner->GetScreenRect();
      frame->SetSize(plat::gui::BesideOwner(frame->GetSize(), rect, plat::gui::WorkAreaFor(rect)));
    }
    m_owner = nullptr;  // asked for this frame only; the window may go before the help does
    return frame;
  }

 private:
  wxWindow* m_owner;
};
}  // namespace

// The window wholly inside the work area of its screen: made smaller where it is larger, moved
// in where it reaches past an edge.
void CConsoleHelp::FitOnScreen(wxWindow& window) {
  const wxRect rect = window.GetRect();
  const wxRect inside = plat::gui::KeepInside(rect, plat::gui::WorkAreaFor(rect));
  if (inside != rect) window.SetSize(inside);
}

CConsoleHelp::CConsoleHelp() = default;

CConsoleHelp::~CConsoleHelp() {
  // The help window's parts point into the controller (its book data, and the window tells the
  // controller when it goes), so the window goes first and at once: a deferred Destroy() would
  // let it outlive the controller until the next idle time.
  delete GetWindow();
  m_controller.reset();
}

std::string CConsoleHelp::BookPath() {
  if (g_strModuleDir.empty()) return {};
  return g_strModuleDir + "/" + kBookName;
}

wxFrame* CConsoleHelp::GetWindow() const { return m_controller ? m_controller->GetFrame() : nullptr; }

bool CConsoleHelp::Show(wxWindow* parent) {
  if (wxFrame* frame = GetWindow()) {
    if (frame->IsIconized()) frame->Iconize(false);
    frame->Show();
    frame->Raise();
    return true;
  }
  const std::string path = BookPath();
  if (path.empty()) return false;
  EnsureZipFileSystem();
  const auto utf8 = plat::cp932::ToUtf8(path);
  bool opened = false;
  if (utf8 && wxFileName::FileExists(wxString::FromUTF8(*utf8))) {
    // No owner window: the help stays when the console is hidden.
    m_controller = std::make_unique<HelpController>(parent);
    m_controller->SetTitleFormat(wxString::FromUTF8(plat::LoadStringUtf8(IDS_HELP_CAPTION)) + " - %s");
    opened = m_controller->AddBook(wxFileName(wxString::FromUTF8(*utf8)), false) && m_controller->DisplayContents();
  }
  if (opened) {
    if (wxFrame* frame = GetWindow()) FitOnScreen(*frame);
    if (auto* frame = dynamic_cast<wxHtmlHelpFrame*>(GetWindow())) {
      // The book's pages in view at once, not behind its one closed root entry.
      if (wxTreeCtrl* tree = frame->GetHelpWindow()->GetTreeCtrl()) tree->ExpandAll();
      RelabelIndexCount(*frame->GetHelpWindow());  // as the book's index filled it
    }
  }
  if (!opened) {
    m_controller.reset();
    plat::gui::MessageBox(parent, plat::FormatMessage(plat::LoadString(IDS_CANNOT_OPEN_HELP), {path}),
                          plat::LoadString(IDS_HELP_CAPTION), MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}
