// Stand-in console view until the real view is wired in.
#include <wx/panel.h>

#include "console/frame_view.h"

namespace {
class CStandInView : public IFrameView {
 public:
  ~CStandInView() override { DestroyWnd(); }
  void SetFrame(CCopyFrame*) override {}
  void SetServerProfile(const std::string&) override {}
  int OpenDocument(const char*) override { return 1; }
  void SetAutoRun(int) override {}
  void SetStartHidden(const std::string&) override {}
  void SetExitWhenDone() override {}
  DWORD GetViewFlags() const override { return flags_; }
  void SetViewFlags(DWORD f) override { flags_ = f; }
  void SetCommandsEnabled(BOOL) override {}
  void SetStopEnabled(BOOL) override {}
  bool CreateWnd(wxWindow* parent, const wxRect& rect, const std::string& text, int id) override {
    wnd_ = new wxPanel(parent, id, rect.GetPosition(), rect.GetSize());
    wnd_->SetLabel(text);
    return true;
  }
  wxWindow* GetWnd() const override { return wnd_; }
  void DestroyWnd() override {
    delete wnd_;
    wnd_ = nullptr;
  }
  void MoveWnd(const wxRect& rect) override {
    if (wnd_) wnd_->SetSize(rect);
  }
  bool OnCommand(int) override { return false; }
  FrameViewState GetState() const override { return {}; }
  BOOL AddTrayIcon() override { return FALSE; }
  BOOL RemoveTrayIcon() override { return FALSE; }
  void HideAtStartup() override {}
  BOOL QueryEndSession(BOOL) override { return TRUE; }
  int PromptSaveProfiles() override { return 1; }
  BOOL IsRunning() const override { return FALSE; }
  int OpenDefaultDocument() override { return 1; }

 private:
  DWORD flags_ = 0;
  wxPanel* wnd_ = nullptr;
};
}  // namespace

std::unique_ptr<IFrameView> CreateConsoleView() { return std::make_unique<CStandInView>(); }
