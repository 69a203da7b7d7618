// Every page of every wizard under a window manager (setup, database, scheduling, NT): its
// controls do not overlap, each lies inside the page and shows its whole text (a list its
// columns' titles); the pages are saved as screenshots (wizard_<wizard>_<step>_<page>.png in the
// build folder) to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "database/config_db.h"
#include "database/db_page_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/property_sheet.h"
#include "tests/support/console_wizard_steps.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/dialog_script.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "wizards/wiz_nt.h"
#include "wizards/wiz_sht_task.h"
#include "wizards/wiz_srv_sheet.h"

namespace {
namespace fs = std::filesystem;

std::string Describe(wxWindow* w) {
  std::string name = w->GetClassInfo() ? std::string(wxString(w->GetClassInfo()->GetClassName()).utf8_str()) : "window";
  const wxString label = w->GetLabel();
  if (!label.empty()) name += " \"" + std::string(label.utf8_str()) + "\"";
  const wxRect r = w->GetScreenRect();
  return name + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// Windows whose children are laid out as controls of the page (the rest are single controls).
bool IsContainer(wxWindow* w) {
  return dynamic_cast<wxPanel*>(w) || dynamic_cast<wxStaticBox*>(w) || dynamic_cast<wxNotebook*>(w);
}

// Controls whose text is their size: they must be at least as large as that text.
bool ShowsItsText(wxWindow* w) {
  return dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxRadioButton*>(w) ||
         dynamic_cast<wxButton*>(w);
}

// What is wrong with the layout below container: shown controls that overlap a sibling, stick out
// of their parent or are smaller than their text.
void CollectFaults(wxWindow* container, std::vector<std::string>& faults) {
  std::vector<wxWindow*> shown;
  for (wxWindow* child : container->GetChildren())
    if (!child->IsTopLevel() && child->IsShown()) shown.push_back(child);
  const wxSize room = container->GetClientSize();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    wxWindow* a = shown[i];
    const wxRect ra = a->GetRect();
    if (ra.x < 0 || ra.y < 0 || ra.GetRight() >= room.x || ra.GetBottom() >= room.y)
      faults.push_back(Describe(a) + " sticks out of " + Describe(container));
    if (ShowsItsText(a)) {
      const wxSize best = a->GetBestSize();
      if (ra.width < best.x || ra.height < best.y)
        faults.push_back(Describe(a) + " is smaller than its text (" + std::to_string(best.x) + "x" +
                         std::to_string(best.y) + ")");
    }
    // A report list's column at least as wide as its title (the header cuts it with "…").
    if (auto* list = dynamic_cast<wxListCtrl*>(a); list && list->InReportView()) {
      for (int c = 0; c < list->GetColumnCount(); ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, column);
        const int needed = list->GetTextExtent(column.GetText()).x + list->FromDIP(12);
        if (list->GetColumnWidth(c) < needed)
          faults.push_back(Describe(a) + " column \"" + std::string(column.GetText().utf8_str()) + "\" is " +
                           std::to_string(list->GetColumnWidth(c)) + " wide, its title " + std::to_string(needed));
      }
    }
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      wxWindow* b = shown[j];
      const wxRect rb = b->GetRect();
      if (!ra.Intersects(rb)) continue;
      // A group box holds the controls of its group.
      if (dynamic_cast<wxStaticBox*>(a) && ra.Contains(rb)) continue;
      if (dynamic_cast<wxStaticBox*>(b) && rb.Contains(ra)) continue;
      faults.push_back(Describe(a) + " overlaps " + Describe(b));
    }
    if (IsContainer(a)) CollectFaults(a, faults);
  }
}

std::vector<std::string> LayoutFaults(wxWindow* page) {
  std::vector<std::string> faults;
  if (page) CollectFaults(page, faults);
  return faults;
}

// Shows each page of a running wizard in turn from the first, by Next as a person goes (byNext) or
// by choosing each page in order; lets prepare fill what a page needs before it is left, checks
// each shown page and saves its picture. Returns the templates seen.
std::vector<unsigned> WalkPages(plat::gui::PropertySheet& sheet, const std::string& name,
                                const std::function<void(unsigned)>& prepare = {}, bool byNext = false) {
  std::vector<unsigned> seen;
  wxDialog* window = sheet.GetWindow();
  testenv::PumpUntil([window] { return window->IsShownOnScreen() && window->IsActive(); }, 2000);
  wxSize first;
  for (int step = 0; step < 40; ++step) {
    plat::gui::PropertyPage* page = sheet.GetActivePage();
    if (!page) break;
    const unsigned id = page->GetTemplateId();
    seen.push_back(id);
    // A page that works on entering (the database search) lets the wizard go on once done.
    if (byNext)
      testenv::PumpUntil([&] { return sheet.IsButtonEnabled(PSBTN_NEXT) || sheet.IsButtonEnabled(PSBTN_FINISH); },
                         20000);
    testenv::SettledPixels([window] { return testenv::ScreenRectOf(window); });
    SCOPED_TRACE(name + " page " + std::to_string(id));
    for (const std::string& fault : LayoutFaults(page->GetWindow())) ADD_FAILURE() << fault;
    if (step == 0) first = window->GetSize();
    EXPECT_EQ(window->GetSize(), first) << "the wizard changed its size";
    testenv::SaveScreenshot("wizard_" + name + "_" + std::to_string(step) + "_" + std::to_string(id) + ".png");
    if (prepare) prepare(id);
    const int index = sheet.GetActiveIndex();
    if (byNext) {
      if (sheet.IsButtonEnabled(PSBTN_FINISH)) break;
      sheet.PressButton(PSBTN_NEXT);
      if (sheet.GetActiveIndex() == index) {
        ADD_FAILURE() << "page " << id << " was not left";
        break;
      }
      continue;
    }
    if (index + 1 >= sheet.GetPageCount()) break;
    if (!sheet.SetActivePage(index + 1) || sheet.GetActiveIndex() <= index) {
      ADD_FAILURE() << "page " << id << " was not left";
      break;
    }
  }
  return seen;
}

// Runs the sheet modally, walks its pages from inside its loop and cancels it; the pages seen.
std::vector<unsigned> WalkModal(plat::gui::PropertySheet& sheet, const std::string& name) {
  std::vector<unsigned> seen;
  wxTheApp->CallAfter([&] {
    seen = WalkPages(sheet, name);
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  return seen;
}

class WizardLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    dir = testenv::MakeTempDir("wizlayout");
    backdrop = new testenv::Backdrop;
    view = std::make_unique<CCopyConsoleWnd>(WindowContext());
    view->SetCommandsEnabled(TRUE);
    ASSERT_TRUE(view->CreateWnd(backdrop, wxRect(0, 0, 600, 300), "KORV", 1000));
    previous = plat::gui::SetMessageBoxHook([](wxWindow*, const std::string&, const std::string&, long style) {
      return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    });
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook(previous);
    view.reset();
    if (backdrop) backdrop->Destroy();
    testenv::PumpUntil([] { return !wxTheApp->Pending(); }, 100);
  }
  // Runs a console wizard of the mode over the view and walks its pages.
  std::vector<unsigned> WalkConsoleWizard(bool database, const std::string& name,
                                          const std::function<void(unsigned)>& prepare = {}) {
    std::unique_ptr<CWizSrvSheet> own;
    CWizSrvSheet* sheet = nullptr;
    if (!database) {
      own = std::make_unique<CWizSrvSheet>(IDS_CONSOLE_WIZARD, backdrop);
      own->SetServerMode(true);
      own->BuildPages(view.get(), &view->ServerPage(), &view->GeneralPage(), &view->TransferPage(),
                      &view->DatabasePage());
      sheet = own.get();
    }
    std::vector<unsigned> seen;
    // A profile choice takes a new profile in the test's folder.
    auto choose = [&](unsigned id) {
      wxWindow* page = sheet->GetActivePage()->GetWindow();
      auto* combo = dynamic_cast<wxComboBox*>(page->FindWindow(IDC_WIZ_PROFILE));
      if (combo) {
        if (auto* radio = dynamic_cast<wxRadioButton*>(page->FindWindow(IDC_NEW))) {
          radio->SetValue(true);
          wxCommandEvent e(wxEVT_RADIOBUTTON, IDC_NEW);
          e.SetEventObject(radio);
          radio->ProcessWindowEvent(e);
        }
        combo->SetValue(wxString::FromUTF8(dir + "/" + std::to_string(id) + (id == IDD_WIZ_TASK_WELCOME ? ".vrj" : ".ini")));
      }
      if (prepare) prepare(id);
    };
    wxTheApp->CallAfter([&] {
      // The database wizard through the command's entry point: the view's open wizard.
      if (database) sheet = dynamic_cast<CWizSrvSheet*>(view->GetDatabaseWizard());
      if (!sheet) return;
      seen = WalkPages(*sheet, name, choose, true);
      sheet->PressButton(PSBTN_CANCEL);
    });
    if (database)
      RunDatabaseConsoleWizard(backdrop, *view);
    else
      sheet->DoModal();
    return seen;
  }

  std::string dir;
  testenv::Backdrop* backdrop = nullptr;
  std::unique_ptr<CCopyConsoleWnd> view;
  plat::gui::MessageBoxHook previous;
};

TEST_F(WizardLayoutTest, SetupWizardPagesHoldTheirControls) {
  testenv::DialogScript dialogs(testenv::SetupWizardSteps(*view, dir));
  const std::vector<unsigned> seen = WalkConsoleWizard(false, "setup");
  EXPECT_GE(seen.size(), 5u);
  EXPECT_EQ(seen.back(), static_cast<unsigned>(IDD_WIZ_SRV_COMPLETE));
}

TEST_F(WizardLayoutTest, DatabaseWizardPagesHoldTheirControls) {
  const std::string input = dir + "/inventory";
  fs::create_directories(input + "/srv1");
  testenv::WriteFileBytes(input + "/srv1/catalog.ini", "[Catalog]\r\nName=host1\r\nOs=Debian\r\n");
  testenv::DialogScript unexpected({[](wxDialog*) {}});
  const std::vector<unsigned> seen = WalkConsoleWizard(true, "database", [&](unsigned id) {
    if (id == IDD_DB_INPUT_PAGE) {
      wxWindow* page = PageOf(view->DatabasePage().InputPage()).GetWindow();
      dynamic_cast<wxTextCtrl*>(page->FindWindow(IDC_INPUT_FOLDER))->ChangeValue(wxString::FromUTF8(input));
      dynamic_cast<wxComboBox*>(page->FindWindow(IDC_FILE))->SetValue("catalog.ini");
    }
  });
  EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<unsigned>(IDD_DB_CONFIG_PAGE)), seen.end());
  EXPECT_EQ(seen.back(), static_cast<unsigned>(IDD_WIZ_SRV_COMPLETE));
}

TEST_F(WizardLayoutTest, SchedulingWizardPagesHoldTheirControls) {
  CWizShtTask sheet(253, backdrop);
  EXPECT_EQ(WalkModal(sheet, "schedule").size(), 8u);
}

TEST_F(WizardLayoutTest, NtWizardPagesHoldTheirControls) {
  CWizNtSheet sheet(IDS_NT_CONSOLE_CAPTION, backdrop);
  sheet.AddSearchNodes("/profiles/servers.txt", "/inventory");
  EXPECT_EQ(WalkModal(sheet, "nt").size(), 2u);
}
}  // namespace
