#pragma once
// Open and save file dialogs with the conventions of the system's code: a filter of pairs
// "text|pattern|...||", a default extension added to a name typed without one, an initial folder,
// an initial file name, and a question before a save replaces an existing file. Paths in and out
// are CP932; a chosen name that CP932 cannot hold is refused with a message and the dialog stays.
#include <string>

#include <wx/string.h>

#include "platform/gui/dialog_ids.h"

class wxWindow;
class wxFileDialog;

namespace plat::gui {

class FileDialog {
 public:
  FileDialog(bool open, const std::string& defaultExt = {}, const std::string& fileName = {},
             const std::string& filter = {}, wxWindow* parent = nullptr);
  ~FileDialog();
  FileDialog(const FileDialog&) = delete;
  FileDialog& operator=(const FileDialog&) = delete;

  bool IsOpenDialog() const { return m_open; }
  void SetInitialDir(const std::string& dir) { m_initialDir = dir; }
  const std::string& GetInitialDir() const { return m_initialDir; }
  // Empty: the toolkit's own title.
  void SetTitle(const std::string& title) { m_title = title; }
  // The file-name field of the next display.
  void SetFileName(const std::string& name) { m_fileName = name; }
  const std::string& GetFileNameField() const { return m_fileName; }
  void SetDefaultExt(const std::string& ext) { m_defaultExt = ext; }
  void SetFilter(const std::string& filter) { m_filter = filter; }
  // Save dialogs ask before replacing an existing file unless this is turned off.
  void SetOverwritePrompt(bool on) { m_overwritePrompt = on; }
  void SetParent(wxWindow* parent) { m_parent = parent; }

  // IDOK with the chosen path, or IDCANCEL.
  int DoModal();
  // The chosen full path (CP932); empty until a choice.
  const std::string& GetPathName() const { return m_path; }
  // The name part of the chosen path.
  std::string GetFileName() const;
  // The toolkit's dialog while it shows (null otherwise).
  wxFileDialog* GetWindow() const { return m_window; }

 private:
  bool m_open;
  std::string m_defaultExt;
  std::string m_fileName;
  std::string m_filter;
  std::string m_initialDir;
  std::string m_title;
  bool m_overwritePrompt = true;
  wxWindow* m_parent;
  std::string m_path;
  wxFileDialog* m_window = nullptr;
};

// ---- the rules, without a window ----
// "text|pattern|text|pattern||" (CP932) -> the toolkit's wildcard (the same pairs; a pattern list
// "*.a;*.b" stays). Empty -> "" (all files).
wxString ToWxWildcard(const std::string& filter);
// Adds "." + ext to a path whose last name has no extension; ext may start with a dot; an empty
// ext changes nothing.
std::string WithDefaultExtension(const std::string& path, const std::string& ext);

}  // namespace plat::gui
