/*
 * Wraps wxFileDialog for CP932 paths and the system's filter format. DoModal shows the toolkit
 * dialog in a loop: it converts the filter with ToWxWildcard, refuses a choice CP932 cannot hold,
 * adds the default extension with WithDefaultExtension, and for a save asks before replacing an
 * existing file. A refusal or a "no" shows the dialog again. Only a confirmed choice is kept in
 * m_path, which GetPathName and GetFileName read.
 */
#include "platform/gui/file_dialog.h"

#include <vector>

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"

namespace plat::gui {
namespace {
// The toolkit's titles are English; these are the system's (UTF-8).
const char kOpenTitle[] = "ファイルを開く";
const char kSaveTitle[] = "名前を付けて保存";
const char kReplaceQuestion[] = " は既に存在します。\n上書きしますか？";
const char kBadName[] =
    "選択したファイル名には、このシステムで扱えない文字が含まれています。\n別の名前を指定してください。";

// A text that CP932 cannot hold yields an empty string.
std::string Cp932(const char* utf8) { return plat::cp932::FromUtf8(utf8).value_or(std::string()); }

// Position just past the last '/' of a path (0 when none). '/' never occurs inside a CP932
// double-byte character (trail bytes are 0x40 and above), so a byte scan is safe.
size_t NameStart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}
}  // namespace

wxString ToWxWildcard(const std::string& filter) {
  std::vector<std::string> parts;
  std::string piece;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  parts.push_back(piece);
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  wxString out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (!out.empty()) out += '|';
    out += ToWx(parts[i]) + '|' + ToWx(parts[i + 1]);
  }
  return out;
}

std::string WithDefaultExtension(const std::string& path, const std::string& ext) {
  std::string e = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
  size_t start = NameStart(path);
  if (e.empty() || start >= path.size()) return path;
  // The dot is searched for only from the name's start, e.g. "dir.v2/a" with ".txt" still becomes
  // "dir.v2/a.txt", while "dir/a.bak" is left as it is.
  if (path.find('.', start) != std::string::npos) return path;
  return path + "." + e;
}

FileDialog::FileDialog(bool open, const std::string& defaultExt, const std::string& fileName,
                       const std::string& filter, wxWindow* parent)
    : m_open(open), m_defaultExt(defaultExt), m_fileName(fileName), m_filter(filter), m_parent(parent) {}

FileDialog::~FileDialog() = default;

std::string FileDialog::GetFileName() const { return m_path.substr(NameStart(m_path)); }

int FileDialog::DoModal() {
  m_path.clear();
  const std::string caption = m_title.empty() ? Cp932(m_open ? kOpenTitle : kSaveTitle) : m_title;
  const wxString title = ToWx(caption);
  wxString dir = ToWx(m_initialDir);
  wxString name = ToWx(m_fileName);
  for (;;) {
    wxFileDialog dialog(m_parent, title, dir, name, ToWxWildcard(m_filter), m_open ? wxFD_OPEN : wxFD_SAVE);
    m_window = &dialog;
    int result = dialog.ShowModal();
    m_window = nullptr;
    if (result != wxID_OK) return IDCANCEL;
    const wxString chosen = dialog.GetPath();
    // Kept so that a refused or unconfirmed choice reopens on the same folder and name.
    dir = dialog.GetDirectory();
    name = dialog.GetFilename();
    std::optional<std::string> path = FromWx(chosen);
    if (!path) {
      MessageBox(m_parent, Cp932(kBadName), caption, MB_OK | MB_ICONERROR);
      continue;
    }
    *path = WithDefaultExtension(*path, m_defaultExt);
    if (!m_open && m_overwritePrompt && wxFileExists(ToWx(*path))) {
      std::string question = path->substr(NameStart(*path)) + Cp932(kReplaceQuestion);
      if (MessageBox(m_parent, question, caption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) != IDYES) continue;
    }
    m_path = *path;
    return IDOK;
  }
}

}  // namespace plat::gui
