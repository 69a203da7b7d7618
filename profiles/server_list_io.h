#pragma once
// The server-list file: code page 932 text, one header line, then one line per server with
// name TAB share TAB account TAB password field, every line ended by CR LF. Password fields are
// written protected (platform/password_protection.h); plain fields of older files are read too.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server_list {

// One server as the file holds it.
struct ServerRecord {
  std::string name;
  std::string share;    // UNC path
  std::string account;
  std::string password;  // usable password; "" for none (and for an unusable field)
  // A protected field that cannot be unprotected here (another user's key, damaged). It is written
  // back unchanged and never used as a password.
  std::string unusablePasswordField;
  bool operator==(const ServerRecord&) const = default;
};

// A password field read from a file.
struct PasswordField {
  std::string password;        // the usable password
  std::string unusableField;   // set when the field carries the marker but cannot be unprotected
  bool plain = false;          // a non-empty field without the marker (an older file)
};
PasswordField DecodePasswordField(std::string_view field);
// The field written for a server: the unusable field as it was read, else the protected password
// ("" for none). nullopt when the password cannot be protected (the user's key is unusable).
std::optional<std::string> EncodePasswordField(const ServerRecord& server);

// A line of the file that names no server the reader takes. Blank lines and lines starting with
// '#' (comments) are none: they are skipped as they are meant to be.
struct DroppedLine {
  enum class Reason {
    kNoTab,           // no TAB: no server line
    kNoName,          // the name before the first TAB is empty
    kSameName,        // the name was read already (ignoring case) or the page holds it
    kHeaderIsServer,  // the first line, always taken as the header, reads as a server line
  };
  int line = 0;      // 1 for the first line of the file
  std::string text;  // the name, or the line itself when it has no TAB (cut to kDroppedTextLimit bytes)
  Reason reason = Reason::kNoTab;
  int firstLine = 0;  // kSameName: the line that gave the name first; 0 when the page held it
  bool operator==(const DroppedLine&) const = default;
};
inline constexpr std::size_t kDroppedTextLimit = 200;
// Of a file with many such lines, the first ones are kept; the rest are only counted.
inline constexpr std::size_t kMaxDroppedLines = 50;

struct ParseResult {
  std::vector<ServerRecord> servers;
  bool plainPasswords = false;  // some non-empty field was a plain password
  std::vector<DroppedLine> dropped;  // the first kMaxDroppedLines lines dropped, in file order
  int droppedCount = 0;              // every line dropped
};
// Applies the reader's rules to the bytes of a file: the first line is skipped; a line without
// TAB, with an empty name, a name starting with '#' or a name already read or known to nameExists
// (ignoring case) is skipped, and each such line but the comments and blank lines is told in
// dropped. nullopt when there is not even a first line.
std::optional<ParseResult> Parse(std::string_view bytes,
                                 const std::function<bool(const std::string&)>& nameExists = {});
// The whole file for the servers, or nullopt when a password cannot be protected.
std::optional<std::string> Format(const std::vector<ServerRecord>& servers);

// The same on a file named by a code page 932 path (last error set on failure).
std::optional<ParseResult> ReadFile(const std::string& path,
                                    const std::function<bool(const std::string&)>& nameExists = {});
// Replaces the file as a whole; a failed save leaves the old file as it was. A new file that
// holds a password is created with mode 0600; an existing file keeps its mode.
bool WriteFile(const std::string& path, const std::vector<ServerRecord>& servers);

// A name, share or account that cannot be written on one line of the file (it holds TAB, CR or LF).
bool BreaksLine(std::string_view text);
// The reader skips this name: empty or starting with '#'.
bool IsSkippedName(std::string_view name);
// Why a line was dropped, in a sentence that names the line (and its name): "3 行目 ...".
std::string DescribeDropped(const DroppedLine& dropped);

}  // namespace server_list
