#include <gtest/gtest.h>

#include <wx/defs.h>

#include "platform/gui/message_box.h"

namespace {
using plat::gui::DefaultAnswer;
using plat::gui::FromWxResult;
using plat::gui::ToWxStyle;

TEST(MessageBoxFlags, DefaultAnswerFollowsDefaultButton) {
  struct Case {
    long style;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OK | MB_DEFBUTTON2, IDOK},  // out of range: the first button
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultAnswer(c.style), c.answer) << std::hex << c.style;
}

TEST(MessageBoxFlags, MapsToWxStyles) {
  EXPECT_EQ(ToWxStyle(MB_OK | MB_ICONERROR), wxOK | wxICON_ERROR);
  EXPECT_EQ(ToWxStyle(MB_OK), wxOK | wxICON_NONE);
  EXPECT_EQ(ToWxStyle(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  EXPECT_EQ(ToWxStyle(MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2),
            wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING);
  EXPECT_EQ(ToWxStyle(MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2),
            wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_INFORMATION);
  EXPECT_EQ(ToWxStyle(MB_ABORTRETRYIGNORE | MB_DEFBUTTON3), wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_NONE);
}

TEST(MessageBoxFlags, MapsWxResultsBack) {
  EXPECT_EQ(FromWxResult(MB_YESNO, wxID_YES), IDYES);
  EXPECT_EQ(FromWxResult(MB_YESNO, wxID_NO), IDNO);
  EXPECT_EQ(FromWxResult(MB_YESNO, wxID_CANCEL), IDNO);  // closed without a choice
  EXPECT_EQ(FromWxResult(MB_OK, wxID_CANCEL), IDOK);
  EXPECT_EQ(FromWxResult(MB_OKCANCEL, wxID_CANCEL), IDCANCEL);
  EXPECT_EQ(FromWxResult(MB_ABORTRETRYIGNORE, wxID_YES), IDABORT);
  EXPECT_EQ(FromWxResult(MB_ABORTRETRYIGNORE, wxID_NO), IDRETRY);
  EXPECT_EQ(FromWxResult(MB_ABORTRETRYIGNORE, wxID_CANCEL), IDIGNORE);
  EXPECT_EQ(FromWxResult(MB_RETRYCANCEL, wxID_OK), IDRETRY);
}

TEST(MessageBox, WithoutDisplayWritesToStderrAndGivesDefault) {
  testing::internal::CaptureStderr();
  // "エラー" in code page 932.
  const int answer = plat::gui::MessageBox(nullptr, "disk full", "\x83\x47\x83\x89\x81\x5B",
                                           MB_YESNO | MB_DEFBUTTON2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(err, "エラー: disk full\n");
}

TEST(MessageBox, HookReceivesBoxes) {
  std::string seen;
  auto previous = plat::gui::SetMessageBoxHook([&](wxWindow*, const std::string& text, const std::string& caption,
                                                   long style) {
    seen = caption + "|" + text + "|" + std::to_string(style);
    return IDCANCEL;
  });
  EXPECT_EQ(plat::gui::MessageBox(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
  plat::gui::SetMessageBoxHook(previous);
  EXPECT_EQ(seen, "c|t|1");
}
}  // namespace
