#include "profiles/server_list_io.h"

#include <algorithm>
#include <unordered_map>

#include "platform/cp932.h"
#include "platform/ini_atomic_write.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/password_protection.h"
#include "platform/string_table.h"
#include "platform/whole_file.h"
#include "resources/resource_ids.h"

namespace server_list {
namespace {

// Next field up to the following TAB (TAB is never a trail byte of a double-byte character).
std::string_view TakeField(std::string_view& rest) {
  std::size_t tab = rest.find('\t');
  std::string_view field = rest.substr(0, tab);
  rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  return field;
}

// A line of blanks only (or nothing).
bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// "\\\\server..." or "//server...": a share path.
bool LooksLikeShare(std::string_view field) {
  return field.size() > 2 && (field[0] == '\\' || field[0] == '/') && (field[1] == '\\' || field[1] == '/');
}

bool OsPath(const std::string& path, std::string& out) {
  std::optional<std::string> utf8 = path.empty() ? std::nullopt : plat::cp932::ToUtf8(path);
  if (!utf8) {
    plat::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  out = *utf8;
  return true;
}

}  // namespace

PasswordField DecodePasswordField(std::string_view field) {
  PasswordField out;
  if (!plat::IsProtectedPassword(field)) {
    out.password = field;
    out.plain = !field.empty();
  } else if (std::optional<std::string> password = plat::UnprotectPassword(field)) {
    out.password = std::move(*password);
  } else {
    out.unusableField = field;
  }
  return out;
}

std::optional<std::string> EncodePasswordField(const ServerRecord& server) {
  if (!server.unusablePasswordField.empty()) return server.unusablePasswordField;
  return plat::ProtectPassword(server.password);
}

std::optional<ParseResult> Parse(std::string_view bytes, const std::function<bool(const std::string&)>& nameExists) {
  // The file is read as text: Ctrl+Z ends it (never a byte of a double-byte character).
  bytes = bytes.substr(0, bytes.find('\x1a'));
  if (bytes.empty()) return std::nullopt;
  ParseResult result;
  auto drop = [&result](int line, std::string_view text, DroppedLine::Reason reason, int firstLine = 0) {
    if (++result.droppedCount > static_cast<int>(kMaxDroppedLines)) return;
    const std::string whole(text);
    result.dropped.push_back({line, whole.substr(0, plat::cp932::CutPoint(whole, kDroppedTextLimit)), reason, firstLine});
  };
  // The names read so far (ASCII letters folded, double-byte characters whole) and their lines:
  // one look-up per line, however long the list.
  std::unordered_map<std::string, int> names;
  int lineNumber = 0;
  while (!bytes.empty()) {
    std::size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    bytes = lf == std::string_view::npos ? std::string_view() : bytes.substr(lf + 1);
    ++lineNumber;
    // The CR of CR LF, then one more CR of a line ended by CR CR LF.
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (lineNumber == 1) {
      // Always the header; a first line that reads as a server (a share in its second field)
      // is told, since that server is never reached.
      std::string_view rest = line;
      const std::string_view name = TakeField(rest);
      if (line.find('\t') != std::string_view::npos && !IsSkippedName(name) && LooksLikeShare(TakeField(rest)))
        drop(lineNumber, name, DroppedLine::Reason::kHeaderIsServer);
      continue;
    }
    const bool noTab = line.find('\t') == std::string_view::npos;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (IsBlank(line) || line.front() == '#') continue;  // blank lines and comments
    if (noTab) {
      drop(lineNumber, line, DroppedLine::Reason::kNoTab);
      continue;
    }

    std::string_view rest = line;
    std::string name(TakeField(rest));
    if (IsBlank(name)) {  // empty or blanks only
      drop(lineNumber, name, DroppedLine::Reason::kNoName);
      continue;
    }
    if (nameExists && nameExists(name)) {
      drop(lineNumber, name, DroppedLine::Reason::kSameName);
      continue;
    }
    if (const auto [first, added] = names.emplace(plat::cp932::ToUpper(name), lineNumber); !added) {
      drop(lineNumber, name, DroppedLine::Reason::kSameName, first->second);
      continue;
    }

    ServerRecord server;
    server.name = std::move(name);
    server.share = TakeField(rest);
    server.account = TakeField(rest);
    PasswordField password = DecodePasswordField(TakeField(rest));
    server.password = std::move(password.password);
    server.unusablePasswordField = std::move(password.unusableField);
    result.plainPasswords = result.plainPasswords || password.plain;
    result.servers.push_back(std::move(server));
  }
  return result;
}

std::optional<std::string> Format(const std::vector<ServerRecord>& servers) {
  std::string out = plat::LoadString(IDS_SERVER_NAME) + "\t" + plat::LoadString(IDS_SHARE_NAME) + "\t" +
                    plat::LoadString(IDS_ACCOUNT) + "\t" + plat::LoadString(IDS_PASSWORD) + "\r\n";
  for (const ServerRecord& s : servers) {
    std::optional<std::string> password = EncodePasswordField(s);
    if (!password) return std::nullopt;
    out += s.name + "\t" + s.share + "\t" + s.account + "\t" + *password + "\r\n";
  }
  return out;
}

std::optional<ParseResult> ReadFile(const std::string& path,
                                    const std::function<bool(const std::string&)>& nameExists) {
  std::string osPath, bytes;
  if (!OsPath(path, osPath) || !plat::ReadWholeFile(osPath, bytes)) return std::nullopt;
  if (bytes.find('\0') != std::string::npos) {  // no text file
    plat::SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  std::optional<ParseResult> result = Parse(bytes, nameExists);
  if (!result) plat::SetLastError(ERROR_HANDLE_EOF);
  return result;
}

bool WriteFile(const std::string& path, const std::vector<ServerRecord>& servers) {
  std::string osPath;
  if (!OsPath(path, osPath)) return false;
  std::optional<std::string> bytes = Format(servers);
  if (!bytes) return false;  // the last error tells why the key is unusable
  // A new file holding passwords is readable by its owner alone from its creation on.
  const bool passwords = std::any_of(servers.begin(), servers.end(), [](const ServerRecord& s) {
    return !s.password.empty() || !s.unusablePasswordField.empty();
  });
  return plat::detail::AtomicWriteFile(osPath, *bytes, passwords ? 0600 : 0666);
}

bool BreaksLine(std::string_view text) { return text.find_first_of("\t\r\n") != std::string_view::npos; }

bool IsSkippedName(std::string_view name) { return name.empty() || name.front() == '#'; }

std::string DescribeDropped(const DroppedLine& dropped) {
  const std::string line = std::to_string(dropped.line);
  switch (dropped.reason) {
    case DroppedLine::Reason::kNoTab:
      return plat::FormatMessage(plat::LoadString(IDS_LINE_NO_TAB), {line, dropped.text});
    case DroppedLine::Reason::kNoName: return plat::FormatMessage(plat::LoadString(IDS_LINE_NO_NAME), {line});
    case DroppedLine::Reason::kSameName:
      if (dropped.firstLine == 0)
        return plat::FormatMessage(plat::LoadString(IDS_LINE_NAME_HELD), {line, dropped.text});
      return plat::FormatMessage(plat::LoadString(IDS_LINE_SAME_NAME),
                                 {line, dropped.text, std::to_string(dropped.firstLine)});
    case DroppedLine::Reason::kHeaderIsServer:
      return plat::FormatMessage(plat::LoadString(IDS_LINE_HEADER_SERVER), {dropped.text});
  }
  return {};
}

}  // namespace server_list
