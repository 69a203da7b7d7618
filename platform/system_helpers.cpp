#include "platform/system_helpers.h"

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/path_text.h"
#include "platform/system_messages.h"

namespace fs = plat::fs;
namespace cp932 = plat::cp932;

const std::string& FormatSystemError(DWORD code, std::string& text) {
  text.clear();
  text = plat::SystemMessageText(code);
  // A system message ends with a line break.
  if (!text.empty()) text += "\r\n";
  // Trail bytes are 0x40 and above, so a byte-wise replacement never splits a character.
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

std::string FormatSystemError(DWORD code) {
  std::string text;
  FormatSystemError(code, text);
  return text;
}

void DropTrailingBlanks(std::string& text) { text.erase(text.find_last_not_of(' ') + 1); }

std::string ErrorReasonText(DWORD code) {
  std::string text = FormatSystemError(code);
  DropTrailingBlanks(text);
  return "[" + std::to_string(code) + "]" + (text.empty() ? "" : " " + text);
}

BOOL IsWindowsNT() { return TRUE; }

namespace {
using plat::path::IsSeparator;
using plat::path::LastSeparator;

bool IsFolder(const std::string& path) {
  DWORD attributes = fs::GetFileAttributes(path);
  return attributes != fs::INVALID_FILE_ATTRIBUTES && (attributes & fs::FILE_ATTRIBUTE_DIRECTORY);
}

// Nothing is at the path (or a part of it is no folder): the place to climb from.
bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

enum class ShareLevel { kNone, kAboveShare, kShareRoot };

// Classifies "\\", "\\server" (above a share) and "\\server\share" (a share root), each with
// an optional trailing separator; anything else is kNone.
ShareLevel ClassifyShare(const std::string& path) {
  if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return ShareLevel::kNone;
  int components = 0;
  std::size_t pos = 2;
  while (pos < path.size()) {
    std::size_t next = std::min(cp932::Find(path, '\\', pos), cp932::Find(path, '/', pos));
    if (next == std::string::npos) next = path.size();
    if (next > pos) ++components;
    pos = next + 1;
  }
  if (components <= 1) return ShareLevel::kAboveShare;
  return components == 2 ? ShareLevel::kShareRoot : ShareLevel::kNone;
}

BOOL MakeOneFolder(const std::string& path) {
  if (fs::CreateDirectory(path)) return TRUE;
  // Another worker may have made the same folder in the meantime.
  DWORD error = plat::GetLastError();
  if (error == ERROR_ALREADY_EXISTS && IsFolder(path)) return TRUE;
  plat::SetLastError(error);
  return FALSE;
}
}  // namespace

BOOL CreateDirectoryTree(const std::string& path) {
  switch (ClassifyShare(path)) {
    // A share is never made, but it must be there (the last error tells why it is not).
    case ShareLevel::kShareRoot: return IsFolder(path) ? TRUE : FALSE;
    case ShareLevel::kAboveShare: return plat::Fail(ERROR_BAD_NETPATH);
    case ShareLevel::kNone: break;
  }
  const DWORD attributes = fs::GetFileAttributes(path);
  if (attributes != fs::INVALID_FILE_ATTRIBUTES) {
    if (attributes & fs::FILE_ATTRIBUTE_DIRECTORY) return TRUE;
    return plat::Fail(ERROR_ALREADY_EXISTS);  // a file is in the way
  }
  // A server that does not answer is not asked again for every parent.
  if (!IsMissing(plat::GetLastError())) return FALSE;

  std::size_t sep = LastSeparator(path);
  if (sep == std::string::npos) return MakeOneFolder(path);

  if (path.size() == 1) return MakeOneFolder(path);
  // "/name": the parent is the root itself.
  std::string parent = path.substr(0, sep == 0 ? 1 : sep);
  if (!CreateDirectoryTree(parent)) return FALSE;
  if (sep + 1 < path.size()) return MakeOneFolder(path);
  return TRUE;
}

void GetLastChar(const std::string& s, char* buf) {
  std::size_t pos = cp932::LastCharPos(s);
  std::size_t n = 0;
  if (pos != std::string::npos) {
    n = std::min<std::size_t>(s.size() - pos, 2);
    std::memcpy(buf, s.data() + pos, n);
  }
  buf[n] = '\0';
}

int IsLastChar(const std::string& s, const char* ch) {
  char last[3];
  GetLastChar(s, last);
  return std::strcmp(last, ch);
}
