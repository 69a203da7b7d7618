#pragma once
// The About box: the program's icon, title and version, and an OK button.
#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
 public:
  enum { IDD = 100 };
  explicit CAboutDlg(wxWindow* parent = nullptr);
};
