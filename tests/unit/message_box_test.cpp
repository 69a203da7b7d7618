/*
 * Checks how plat::gui maps Windows-style MB_ style flags to answers: the default answer chosen by
 * MB_DEFBUTTON, the buttons in Windows order, the answer for closing the box, and the answer for a
 * mnemonic letter. It also checks that MessageBox without a display writes the caption and text to
 * stderr and returns the default answer. A hook set with SetMessageBoxHook receives the box and
 * picks its answer, and the test puts the previous hook back so later tests use the usual path.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/message_box.h"

namespace {
using plat::gui::DefaultAnswer;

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
  // The style is printed in hex on failure so the flag combination can be read.
  for (const auto& c : cases) EXPECT_EQ(DefaultAnswer(c.style), c.answer) << std::hex << c.style;
}

TEST(MessageBoxFlags, ButtonsInWindowsOrderAndTheAnswerOfClosing) {
  const struct {
    long style;
    std::vector<int> buttons;
    int closed;  // Esc or the close box
  } cases[] = {
      {MB_OK | MB_ICONERROR, {IDOK}, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDNO},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
      {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDCANCEL},
  };
  for (const auto& c : cases) {
    // Buttons are compared as a whole list, so both their order and their count matter.
    EXPECT_EQ(plat::gui::ButtonAnswers(c.style), c.buttons) << std::hex << c.style;
    EXPECT_EQ(plat::gui::CloseAnswer(c.style), c.closed) << std::hex << c.style;
  }
}

// A letter pressed alone answers the button whose mnemonic it is; OK and キャンセル have none.
TEST(MessageBoxFlags, TheLetterOfAButtonAnswersIt) {
  const struct {
    long style;
    int key;
    int answer;
  } cases[] = {
      {MB_YESNO, 'N', IDNO},         {MB_YESNO, 'y', IDYES},   {MB_YESNOCANCEL, 'n', IDNO},
      {MB_ABORTRETRYIGNORE, 'i', IDIGNORE}, {MB_RETRYCANCEL, 'R', IDRETRY}, {MB_YESNO, 'R', 0},
      {MB_OKCANCEL, 'O', 0},         {MB_OK, 'C', 0},          {MB_YESNO, '\r', 0},
      {MB_YESNO, 0x3042, 0},  // a key beyond ASCII
  };
  // Letters match in either case, as 'y' and 'N' show. A letter with no button, Enter, or a key
  // beyond ASCII gives 0, meaning no answer.
  for (const auto& c : cases)
    EXPECT_EQ(plat::gui::AnswerOfKey(c.style, c.key), c.answer) << std::hex << c.style << " " << c.key;
}

TEST(MessageBox, WithoutDisplayWritesToStderrAndGivesDefault) {
  // Capture has to start before the call so that the fallback text is recorded.
  testing::internal::CaptureStderr();
  // "エラー" in code page 932.
  const int answer = plat::gui::MessageBox(nullptr, "disk full", "\x83\x47\x83\x89\x81\x5B",
                                           MB_YESNO | MB_DEFBUTTON2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDNO);
  // The code page 932 caption comes out as UTF-8, followed by a colon, a space, the text and a
  // newline.
  EXPECT_EQ(err, "エラー: disk full\n");
}

TEST(MessageBox, HookReceivesBoxes) {
  std::string seen;
  auto previous = plat::gui::SetMessageBoxHook([&](wxWindow*, const std::string& text, const std::string& caption,
                                                   long style) {
    seen = caption + "|" + text + "|" + std::to_string(style);
    return IDCANCEL;
  });
  // The hook's return value becomes MessageBox's answer.
  EXPECT_EQ(plat::gui::MessageBox(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
  // Puts back the hook that was there before, so later tests get the usual behaviour.
  plat::gui::SetMessageBoxHook(previous);
  // The style reaches the hook unchanged: MB_OKCANCEL prints as 1.
  EXPECT_EQ(seen, "c|t|1");
}
}  // namespace
