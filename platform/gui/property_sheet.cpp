#include "platform/gui/property_sheet.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "platform/gui/dialog_font.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"

namespace plat::gui {
namespace {
// Texts of the sheet's own buttons and the word a properties title adds (UTF-8).
const char kPropertiesSuffix[] = "のプロパティ";
const char kOk[] = "OK";
const char kCancel[] = "キャンセル";
const char kClose[] = "閉じる";
const char kBack[] = "< 戻る(&B)";
const char kNext[] = "次へ(&N) >";
const char kFinish[] = "完了";
constexpr int kMargin = 7;
constexpr int kTabIconSize = 16;

wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

// The colour of a page's area. Panels are transparent in GTK 3: they rely on what their parent
// drew. Once parts of a sheet have windows of their own on the X server (the notebook's pages here
// do), nothing draws below them and a page showed the pixels of the page before
// it or of the window beneath. Every panel of a page is therefore painted in this colour.
wxColour PageColour() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); }

// Gives the panels below window (itself included) the page colour, unless one has its own.
void PaintPanels(wxWindow* window) {
  if (dynamic_cast<wxPanel*>(window) && !window->UseBgCol()) window->SetBackgroundColour(PageColour());
  for (wxWindow* child : window->GetChildren())
    if (!child->IsTopLevel()) PaintPanels(child);
}
}  // namespace

struct PropertySheet::Frame {
  wxDialog* dialog = nullptr;
  wxNotebook* notebook = nullptr;  // property sheet
  std::vector<wxPanel*> tabs;      // property sheet: the panel of each tab, parent of the page
  wxPanel* content = nullptr;      // wizard: parent of the pages
  wxButton* ok = nullptr;
  wxButton* cancel = nullptr;
  wxButton* back = nullptr;
  wxButton* next = nullptr;
  wxButton* finish = nullptr;
  int active = -1;
  wxSize templateSize{0, 0};  // the largest of the pages' template sizes, in pixels
  wxSize pageSize{0, 0};
  bool closeEnabled = true;
  bool selecting = false;  // the sheet moves the notebook itself
  bool inTabEvent = false;
  bool initialFocusDone = false;  // the first activation moved the focus into the page
};

PropertySheet::PropertySheet(const std::string& caption, wxWindow* parent, unsigned startPage)
    : m_caption(caption), m_parent(parent), m_startPage(startPage) {}

PropertySheet::PropertySheet(unsigned captionId, wxWindow* parent, unsigned startPage)
    : PropertySheet(plat::LoadString(captionId), parent, startPage) {}

PropertySheet::~PropertySheet() {
  if (m_frame) TearDownFrame();
  for (PropertyPage* page : m_pages) page->m_sheet = nullptr;
}

// ---- pages ----

void PropertySheet::AddPage(PropertyPage* page) {
  if (!page || page->m_sheet == this) return;
  if (page->m_sheet) page->m_sheet->RemovePage(page);
  page->m_sheet = this;
  m_pages.push_back(page);
  if (m_frame && m_frame->notebook) {
    Frame& f = *m_frame;
    auto* tab = new wxPanel(f.notebook);
    tab->SetBackgroundColour(PageColour());
    tab->SetSizer(new wxBoxSizer(wxVERTICAL));
    f.tabs.push_back(tab);
    f.selecting = true;
    f.notebook->AddPage(tab, ToWx(page->GetTitle()), false);
    f.selecting = false;
  }
}

void PropertySheet::RemovePage(PropertyPage* page) {
  int index = GetPageIndex(page);
  if (index >= 0) RemovePage(index);
}

void PropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  PropertyPage* page = m_pages[index];
  bool wasActive = false;
  if (m_frame) {
    Frame& f = *m_frame;
    if (page->m_window) page->OnDestroyWindow();
    if (f.notebook) {
      f.selecting = true;
      f.notebook->DeletePage(index);  // the tab's panel with the page's window
      f.selecting = false;
      f.tabs.erase(f.tabs.begin() + index);
    } else if (page->m_window) {
      page->m_window->Destroy();
    }
    wasActive = f.active == index;
    if (wasActive)
      f.active = -1;
    else if (f.active > index)
      --f.active;
  }
  page->m_window = nullptr;
  page->m_sheet = nullptr;
  m_pages.erase(m_pages.begin() + index);
  if (wasActive && !m_pages.empty()) Activate(std::min(index, GetPageCount() - 1), 1);
}

PropertyPage* PropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[index] : nullptr;
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const {
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

int PropertySheet::FindByTemplateId(long id) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (static_cast<long>(m_pages[i]->GetTemplateId()) == id) return i;
  return -1;
}

// ---- display ----

int PropertySheet::DoModal() {
  if (m_frame || m_pages.empty()) return -1;
  BuildFrame();
  int start = std::min<int>(static_cast<int>(m_startPage), GetPageCount() - 1);
  Activate(start, 1);
  if (!m_frame) return IDCANCEL;
  FitPages();
  m_frame->dialog->CentreOnParent();
  // On the screen the toolkit leaves the focus on a page's panel, where nothing shows it: the
  // shown page's first control takes it, unless a control has it already.
  m_frame->dialog->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    e.Skip();
    if (!e.GetActive() || !m_frame || m_frame->initialFocusDone) return;
    m_frame->initialFocusDone = true;
    m_frame->dialog->CallAfter([this] {
      PropertyPage* page = GetActivePage();
      if (!m_frame || !page || !page->m_window) return;
      wxWindow* focus = wxWindow::FindFocus();
      if (focus == nullptr || dynamic_cast<wxPanel*>(focus) != nullptr) page->m_window->SetFocus();
    });
  });
  int result = m_frame->dialog->ShowModal();
  TearDownFrame();
  if (result == wxID_OK) return IDOK;
  if (result == wxID_CANCEL) return IDCANCEL;
  return result;
}

wxDialog* PropertySheet::GetWindow() const { return m_frame ? m_frame->dialog : nullptr; }

void PropertySheet::BuildFrame() {
  m_frame = std::make_unique<Frame>();
  Frame& f = *m_frame;
  f.dialog = new wxDialog(m_parent, wxID_ANY, wxString());
  wxDialog* dlg = f.dialog;
  ApplyDialogFont(dlg);

  for (PropertyPage* page : m_pages) {
    wxSize du = page->GetTemplateSize();
    if (du.x > 0 && du.y > 0) f.templateSize.IncTo(dlg->ConvertDialogToPixels(du));
  }
  f.pageSize = f.templateSize;

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  if (m_wizard) {
    f.content = new wxPanel(dlg);
    f.content->SetBackgroundColour(PageColour());
    f.content->SetSizer(new wxBoxSizer(wxVERTICAL));
    top->Add(f.content, 1, wxEXPAND | wxALL, kMargin);
    top->Add(new wxStaticLine(dlg), 0, wxEXPAND | wxLEFT | wxRIGHT, kMargin);
    f.back = new wxButton(dlg, ID_WIZBACK, U(kBack));
    f.next = new wxButton(dlg, ID_WIZNEXT, U(kNext));
    f.finish = new wxButton(dlg, ID_WIZFINISH, U(kFinish));
    f.cancel = new wxButton(dlg, wxID_CANCEL, U(kCancel));
    buttons->Add(f.back);
    buttons->Add(f.next);
    buttons->Add(f.finish);
    buttons->AddSpacer(kMargin);
    buttons->Add(f.cancel);
    f.back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBackButton(); });
    f.next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNextButton(); });
    f.finish->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFinishButton(); });
    ApplyWizardButtons();
  } else {
    f.notebook = new wxNotebook(dlg, wxID_ANY);
    wxImageList* icons = nullptr;
    std::vector<int> iconIndex;
    for (PropertyPage* page : m_pages) {
      wxBitmap bmp = page->GetTabIcon();
      int at = -1;
      if (bmp.IsOk()) {
        if (!icons) icons = new wxImageList(kTabIconSize, kTabIconSize, true);
        if (bmp.GetWidth() != kTabIconSize || bmp.GetHeight() != kTabIconSize)
          bmp = wxBitmap(bmp.ConvertToImage().Scale(kTabIconSize, kTabIconSize, wxIMAGE_QUALITY_HIGH));
        at = icons->Add(bmp);  // a copy: the caller's list stays untouched
      }
      iconIndex.push_back(at);
    }
    if (icons) f.notebook->AssignImageList(icons);
    f.selecting = true;
    for (size_t i = 0; i < m_pages.size(); ++i) {
      auto* tab = new wxPanel(f.notebook);
      tab->SetBackgroundColour(PageColour());
      tab->SetSizer(new wxBoxSizer(wxVERTICAL));
      f.tabs.push_back(tab);
      f.notebook->AddPage(tab, ToWx(m_pages[i]->GetTitle()), false, iconIndex[i]);
    }
    f.selecting = false;
    // Wide enough for every tab: GTK would otherwise hide some behind scroll arrows.
    int tabsWidth = 0;
    for (size_t i = 0; i < m_pages.size(); ++i) {
      tabsWidth += f.notebook->GetTextExtent(ToWx(m_pages[i]->GetTitle())).x + dlg->FromDIP(32);
      if (iconIndex[i] >= 0) tabsWidth += kTabIconSize + dlg->FromDIP(4);
    }
    f.pageSize.x = std::max(f.pageSize.x, tabsWidth);
    top->Add(f.notebook, 1, wxEXPAND | wxALL, kMargin);
    f.ok = new wxButton(dlg, wxID_OK, U(kOk));
    f.cancel = new wxButton(dlg, wxID_CANCEL, U(kCancel));
    f.ok->SetDefault();
    buttons->Add(f.ok);
    buttons->AddSpacer(kMargin);
    buttons->Add(f.cancel);
    f.ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOkButton(); });
    f.notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& e) {
      Frame& fr = *m_frame;
      if (e.GetEventObject() != fr.notebook || fr.selecting) return;
      if (OnTabChanging(fr.active, e.GetSelection())) return;
      e.Veto();
      // The toolkit may have moved anyway (a change made from code): move back.
      fr.dialog->CallAfter([this] {
        if (m_frame && m_frame->active >= 0 && m_frame->notebook->GetSelection() != m_frame->active) {
          m_frame->selecting = true;
          m_frame->notebook->ChangeSelection(m_frame->active);
          m_frame->selecting = false;
        }
      });
    });
    // Ctrl+Tab and Ctrl+Shift+Tab change pages, as Ctrl+PgDn and Ctrl+PgUp do (the toolkit
    // would move the focus out of the page instead).
    dlg->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      const int modifiers = e.GetModifiers();
      if (e.GetKeyCode() != WXK_TAB || (modifiers != wxMOD_CONTROL && modifiers != (wxMOD_CONTROL | wxMOD_SHIFT))) {
        e.Skip();
        return;
      }
      if (m_frame && m_frame->notebook->GetPageCount() > 1) m_frame->notebook->AdvanceSelection(!e.ShiftDown());
    });
    f.notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
      Frame& fr = *m_frame;
      if (e.GetEventObject() != fr.notebook || fr.selecting || e.GetSelection() == fr.active) return;
      fr.inTabEvent = true;
      Activate(e.GetSelection(), 1);
      if (m_frame) m_frame->inTabEvent = false;
    });
  }
  f.cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelButton(); });
  dlg->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (e.CanVeto()) e.Veto();
    OnCloseBox();
  });
  top->Add(buttons, 0, wxEXPAND | wxALL, kMargin);
  dlg->SetSizer(top);
  UpdateCaption();
}

void PropertySheet::TearDownFrame() {
  for (PropertyPage* page : m_pages) {
    if (page->m_window) {
      page->OnDestroyWindow();
      page->m_window = nullptr;
    }
  }
  delete m_frame->dialog;  // ended modal dialog: its windows go at once
  m_frame.reset();
}

bool PropertySheet::MakePage(int index) {
  PropertyPage* page = m_pages[index];
  if (page->m_window) return true;
  Frame& f = *m_frame;
  wxWindow* parent = f.notebook ? static_cast<wxWindow*>(f.tabs[index]) : f.content;
  auto* window = new wxPanel(parent, wxID_ANY);
  window->Hide();
  page->m_window = window;
  page->m_firstSetActive = true;
  parent->GetSizer()->Add(window, 1, wxEXPAND);
  page->CreateControls(window);
  if (!m_frame || page->m_window != window) return false;
  PaintPanels(window);
  page->OnInitDialog();
  if (!m_frame || page->m_window != window) return false;
  FitPages();
  // The toolkit knows a new page's real sizes only once it is shown: fit again then.
  f.dialog->CallAfter([this, window] {
    if (m_frame && window->IsShownOnScreen()) FitPages();
  });
  return true;
}

// Shows the page at index after asking it; a page that refuses passes the turn on in the
// direction (the start and a tab click go forward). Past either end the last page tried shows.
bool PropertySheet::Activate(int index, int direction) {
  while (m_frame && index >= 0 && index < GetPageCount()) {
    if (!MakePage(index)) return false;
    if (!m_frame || index >= GetPageCount()) return false;
    if (m_pages[index]->OnSetActive()) break;
    if (!m_frame) return false;
    int next = index + direction;
    if (direction == 0 || next < 0 || next >= GetPageCount()) break;
    index = next;
  }
  if (!m_frame || index < 0 || index >= GetPageCount()) return false;
  ShowPage(index);
  return true;
}

void PropertySheet::ShowPage(int index) {
  Frame& f = *m_frame;
  PropertyPage* page = m_pages[index];
  if (f.notebook) {
    page->m_window->Show();
    f.tabs[index]->Layout();
    if (f.notebook->GetSelection() != index) {
      if (f.inTabEvent) {
        f.dialog->CallAfter([this, index] {
          if (!m_frame || index >= GetPageCount()) return;
          m_frame->selecting = true;
          m_frame->notebook->ChangeSelection(index);
          m_frame->selecting = false;
        });
      } else {
        f.selecting = true;
        f.notebook->ChangeSelection(index);
        f.selecting = false;
      }
    }
  } else {
    for (PropertyPage* other : m_pages)
      if (other != page && other->m_window) other->m_window->Hide();
    page->m_window->Show();
    f.content->Layout();
  }
  f.active = index;
  UpdateCaption();
  // The arrows on the tab row leave the focus there; a page chosen otherwise takes it.
  if (f.dialog->IsShown() && !(f.notebook && wxWindow::FindFocus() == f.notebook)) page->m_window->SetFocus();
}

void PropertySheet::FitPages() {
  Frame& f = *m_frame;
  wxSize size = f.pageSize;
  // A wizard keeps one size from its first page to its last: that of its pages' templates
  // (pages without one are laid out in it). Without templates, and in a property sheet, the
  // largest page made so far.
  if (!m_wizard || f.templateSize == wxSize(0, 0)) {
    for (PropertyPage* page : m_pages)
      if (page->m_window) size.IncTo(page->m_window->GetBestSize());
  }
  f.pageSize = size;
  if (f.notebook) {
    for (wxPanel* tab : f.tabs) tab->SetMinSize(size);
  } else {
    f.content->SetMinSize(size);
  }
  wxDialog* dlg = f.dialog;
  if (!dlg->IsShown()) {
    dlg->GetSizer()->SetSizeHints(dlg);
  } else {
    // A sheet on the screen only grows, and is left alone when its pages fit: every resize of a
    // mapped window is a round trip through the window manager.
    const wxSize fitting = dlg->GetSizer()->ComputeFittingWindowSize(dlg);
    wxSize minSize = dlg->GetMinSize();
    if (minSize.x < fitting.x || minSize.y < fitting.y) {
      minSize.IncTo(fitting);
      dlg->SetMinSize(minSize);
    }
    wxSize size = dlg->GetSize();
    if (size.x < fitting.x || size.y < fitting.y) {
      size.IncTo(fitting);
      dlg->SetSize(size);
    }
  }
  dlg->Layout();
}

void PropertySheet::UpdateCaption() {
  if (!m_frame) return;
  std::string title = m_caption;
  PropertyPage* page = GetActivePage();
  wxString text;
  if (m_wizard) {
    text = ToWx(page && !page->GetTitle().empty() ? page->GetTitle() : m_caption);
  } else {
    text = ToWx(title);
    if (m_propertiesTitle) text += U(kPropertiesSuffix);
  }
  m_frame->dialog->SetTitle(text);
}

std::string PropertySheet::GetWindowTitleUtf8() const {
  return m_frame ? std::string(m_frame->dialog->GetTitle().utf8_str()) : std::string();
}

PropertyPage* PropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

int PropertySheet::GetActiveIndex() const { return m_frame ? m_frame->active : -1; }

bool PropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return false;
  if (!m_frame) {
    m_startPage = static_cast<unsigned>(index);
    return true;
  }
  int active = m_frame->active;
  if (index == active) return true;
  if (active >= 0 && !m_pages[active]->OnKillActive()) return false;
  Activate(index, 1);
  return GetActiveIndex() == index;
}

bool PropertySheet::SetActivePage(PropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

// ---- buttons ----

void PropertySheet::SetWizardButtons(unsigned flags) {
  m_wizardButtons = flags;
  if (m_frame && m_wizard) ApplyWizardButtons();
}

void PropertySheet::ApplyWizardButtons() {
  Frame& f = *m_frame;
  unsigned flags = m_wizardButtons;
  bool finishShown = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
  f.back->Enable((flags & PSWIZB_BACK) != 0);
  f.next->Enable((flags & PSWIZB_NEXT) != 0);
  f.finish->Enable((flags & PSWIZB_FINISH) != 0);
  f.next->Show(!finishShown);
  f.finish->Show(finishShown);
  (finishShown ? f.finish : f.next)->SetDefault();
  f.dialog->Layout();
}

namespace {
wxButton* ButtonOf(wxButton* ok, wxButton* cancel, wxButton* back, wxButton* next, wxButton* finish,
                   int button) {
  switch (button) {
    case PSBTN_BACK: return back;
    case PSBTN_NEXT: return next;
    case PSBTN_FINISH: return finish;
    case PSBTN_OK: return ok;
    case PSBTN_CANCEL: return cancel;
    default: return nullptr;
  }
}
}  // namespace

void PropertySheet::PressButton(int button) {
  if (!m_frame) return;
  Frame& f = *m_frame;
  wxButton* b = ButtonOf(f.ok, f.cancel, f.back, f.next, f.finish, button);
  if (!b) return;
  wxCommandEvent click(wxEVT_BUTTON, b->GetId());
  click.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(click);
}

bool PropertySheet::IsButtonEnabled(int button) const {
  if (!m_frame) return false;
  const Frame& f = *m_frame;
  wxButton* b = ButtonOf(f.ok, f.cancel, f.back, f.next, f.finish, button);
  return b && b->IsShown() && b->IsEnabled();
}

void PropertySheet::CancelToClose() {
  if (!m_frame || !m_frame->ok) return;
  m_frame->ok->SetLabel(U(kClose));
  m_frame->cancel->Disable();
  m_frame->dialog->Layout();
}

void PropertySheet::EndDialog(int result) {
  if (m_frame && m_frame->dialog->IsModal()) m_frame->dialog->EndModal(result);
}

void PropertySheet::SetCloseEnabled(bool enabled) {
  if (m_frame) m_frame->closeEnabled = enabled;
}

bool PropertySheet::OnTabChanging(int from, int to) {
  return from < 0 || from >= GetPageCount() || m_pages[from]->OnKillActive();
}

void PropertySheet::OnOkButton() {
  if (!m_frame) return;
  PropertyPage* active = GetActivePage();
  if (active && !active->OnKillActive()) return;
  std::vector<PropertyPage*> pages = m_pages;
  for (PropertyPage* page : pages)
    if (GetPageIndex(page) >= 0 && page->m_window) page->OnOK();
  EndDialog(IDOK);
}

void PropertySheet::OnCancelButton() {
  if (!m_frame) return;
  PropertyPage* active = GetActivePage();
  if (active && !active->OnQueryCancel()) return;
  std::vector<PropertyPage*> pages = m_pages;
  for (PropertyPage* page : pages)
    if (GetPageIndex(page) >= 0 && page->m_window) page->OnCancel();
  EndDialog(IDCANCEL);
}

void PropertySheet::OnCloseBox() {
  if (!m_frame || !m_frame->closeEnabled) return;
  if (m_frame->cancel->IsEnabled())
    OnCancelButton();
  else if (m_frame->ok)
    OnOkButton();
}

void PropertySheet::OnBackButton() {
  if (!m_frame || m_frame->active < 0) return;
  int active = m_frame->active;
  PropertyPage* page = m_pages[active];
  long r = page->OnWizardBack();
  if (!m_frame || r == kWizardStay) return;
  int target = r == kWizardGoOn ? active - 1 : FindByTemplateId(r);
  if (target < 0 || target >= GetPageCount()) return;
  if (!page->OnKillActive()) return;
  Activate(target, -1);
}

void PropertySheet::OnNextButton() {
  if (!m_frame || m_frame->active < 0) return;
  int active = m_frame->active;
  PropertyPage* page = m_pages[active];
  long r = page->OnWizardNext();
  if (!m_frame || r == kWizardStay) return;
  int target = r == kWizardGoOn ? active + 1 : FindByTemplateId(r);
  if (target < 0 || target >= GetPageCount()) return;
  if (!page->OnKillActive()) return;
  Activate(target, 1);
}

void PropertySheet::OnFinishButton() {
  PropertyPage* page = GetActivePage();
  if (!page) return;
  if (page->OnWizardFinish()) {
    EndDialog(ID_WIZFINISH);
    return;
  }
  // Refused. The focus a page put on one of its fields stays there; otherwise it comes back to
  // Finish (the refusal's message box took it), so that Return tries again.
  if (!m_frame || GetActivePage() != page || !m_frame->finish->IsShown() || !m_frame->finish->IsEnabled()) return;
  wxWindow* focus = wxWindow::FindFocus();
  for (wxWindow* w = focus; w != nullptr; w = w->GetParent())
    if (w == page->m_window && focus != page->m_window) return;
  m_frame->finish->SetFocus();
}

}  // namespace plat::gui
