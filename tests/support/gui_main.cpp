#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <wx/app.h>
#include <wx/init.h>

#include "console/profile_windows.h"
#include "platform/gui/ui_locale.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"

const CProfileContext& WindowContext() {
  static const CProfileWindows windows;
  return windows.Context();
}

// Window tests run on the main thread with wx started once; they need a display (Xvfb).
int main(int argc, char** argv) {
  testenv::IsolateHome();
  testing::InitGoogleMock(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // test discovery needs no display
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  wxApp::SetInstance(new wxApp);  // without an instance wxEntryStart makes a console-only app
  if (!wxEntryStart(wxArgc, wxArgv)) {
    fprintf(stderr, "cannot start wxWidgets (no display?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  plat::gui::UseJapaneseUi();  // as the console library runs its windows
  int rc = RUN_ALL_TESTS();
  wxEntryCleanup();
  return rc;
}
