/*
 * Reads and writes INI files by loading the whole file into Line records, each keeping its raw
 * text plus its kind and its parsed section or key name. IniFileAccess splits bytes into lines,
 * walks the key lines of every section sharing a name, and writes lines back with CR LF. IniFile's
 * reads and edits all go through these lines, so lines that are not edited are saved with the same
 * bytes. The free Windows-style functions each hold one process-wide recursive mutex while they
 * load, change and save a file.
 */
#include "platform/private_profile.h"

#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/cp932.h"
#include "platform/ini_atomic_write.h"
#include "platform/last_error.h"
#include "platform/settings_paths.h"
#include "platform/whole_file.h"

namespace plat {
namespace {
// Blanks trimmed around names and values; '\n' is absent because lines are already split on it.
constexpr std::string_view kBlanks = " \t\v\f\r";

std::string_view Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// Names match after trimming when equal ignoring case as cp932 defines it, so " Key " and "key"
// name one key.
bool SameName(std::string_view a, std::string_view b) { return cp932::EqualsNoCase(Trim(a), Trim(b)); }

// A name in the form that SameName compares, for sets of names.
std::string NameKey(std::string_view s) { return cp932::ToLower(Trim(s)); }

bool IsBlank(std::string_view s) { return Trim(s).empty(); }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// One pair of surrounding double or single quotes is dropped, as Windows does on read.
std::string_view Unquote(std::string_view v) {
  // Only a matching pair is dropped: "\"a'" keeps both quotes, and a one-byte value is never
  // changed.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The file name as the operating system sees it: UTF-8, a bare name inside the settings folder.
bool OsPath(const std::string& file, std::string& out) {
  // An empty file name fails with ERROR_ACCESS_DENIED before any conversion.
  if (file.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::optional<std::string> utf8 = cp932::ToUtf8(file);
  if (!utf8) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  out = ResolveSettingsFile(*utf8);
  return true;
}


// The profile functions of one process take turns, so that two threads writing the same file
// never lose each other's change.
std::recursive_mutex& ProfileMutex() {
  // The static is created once, on first use, even under concurrent first calls. It is recursive,
  // so the thread that holds it may take it again.
  static std::recursive_mutex m;
  return m;
}
}  // namespace

// Line parsing and the section walk, with access to IniFile's lines.
struct IniFileAccess {
  using Line = IniFile::Line;

  // A header starts with '[' after leading blanks and has a later ']'. The name is the trimmed
  // text up to the last ']', so "[ a]b]" names "a]b".
  static Line Parse(std::string text, bool inSection) {
    Line line;
    line.text = std::move(text);
    std::string_view t = line.text;
    // On an all-blank line find_first_not_of gives npos; min turns that into removing the whole
    // view.
    t.remove_prefix(std::min(t.size(), t.find_first_not_of(kBlanks)));
    if (!t.empty() && t.front() == '[') {
      std::size_t close = cp932::ReverseFind(t, ']');
      if (close != std::string_view::npos && close > 0) {
        line.kind = Line::Section;
        line.section = std::string(Trim(t.substr(1, close - 1)));
        return line;
      }
    }
    // Lines before the first section, comments and lines without '=' are kept as they are.
    if (!inSection || t.empty() || t.front() == ';') return line;
    // The key is the trimmed text before the first '=', so "a = b=c" has key "a".
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = Line::Key;
    line.key = std::string(Trim(t.substr(0, eq)));
    return line;
  }

  static std::string_view RawValue(const Line& line) {
    std::string_view t = line.text;
    // Called only for key lines, which hold '='. The value is everything after the first '=',
    // trimmed, so "k = b=c " gives "b=c".
    return Trim(t.substr(t.find('=') + 1));
  }

  // Calls f(index) for each key line of every section named `section`; f returns false to stop.
  template <class F>
  static void ForEachKeyLine(const IniFile& ini, std::string_view section, F f) {
    bool in = false;
    for (std::size_t i = 0; i < ini.lines_.size(); ++i) {
      const Line& l = ini.lines_[i];
      // Each header resets in, so a section name repeated later in the file is walked again and
      // the keys of both copies are visited in file order.
      if (l.kind == Line::Section) in = SameName(l.section, section);
      else if (in && l.kind == Line::Key && !f(i)) return;
    }
  }

  // Drops the key lines of every section named `section` for which drop(line) holds, in one pass.
  template <class F>
  static void RemoveKeyLines(IniFile& ini, std::string_view section, F drop) {
    std::vector<Line> kept;
    kept.reserve(ini.lines_.size());
    bool in = false;
    for (Line& l : ini.lines_) {
      if (l.kind == Line::Section) in = SameName(l.section, section);
      else if (in && l.kind == Line::Key && drop(l)) continue;
      // Headers and non-key lines are kept even inside a matching section.
      kept.push_back(std::move(l));
    }
    ini.lines_ = std::move(kept);
  }

  static std::size_t FindKey(const IniFile& ini, std::string_view section, std::string_view key) {
    std::size_t found = std::string::npos;
    ForEachKeyLine(ini, section, [&](std::size_t i) {
      // Stopping at the first match makes the earliest line win when a key repeats.
      if (!SameName(ini.lines_[i].key, key)) return true;
      found = i;
      return false;
    });
    return found;
  }

  static std::string Serialize(const IniFile& ini) {
    std::string out;
    for (const Line& l : ini.lines_) {
      out += l.text;
      // Every line, the last one included, gets CR LF, so a file without a final line break gains
      // one on save.
      out += "\r\n";
    }
    return out;
  }

  static void SetText(IniFile& ini, const std::string& bytes) {
    ini.lines_.clear();
    bool inSection = false;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      // Lines end at '\n' with trailing '\r's stripped; a lone '\r' stays inside its line. A last
      // line without '\n' is still read, and an empty file gives no lines.
      std::size_t nl = bytes.find('\n', pos);
      std::size_t end = nl == std::string::npos ? bytes.size() : nl;
      std::size_t textEnd = end;
      while (textEnd > pos && bytes[textEnd - 1] == '\r') --textEnd;  // CR LF, CR CR LF
      ini.lines_.push_back(Parse(bytes.substr(pos, textEnd - pos), inSection));
      // Lines before the first header are parsed with inSection false, so they stay Other even
      // when they hold '='.
      if (ini.lines_.back().kind == Line::Section) inSection = true;
      pos = nl == std::string::npos ? bytes.size() : nl + 1;
    }
  }
};

bool IniFile::Load(const std::string& path) {
  if (LoadTextFile(path)) return true;
  // Only the NUL-byte case is forgiven: the error is cleared and Load reports success with every
  // line parsed.
  if (GetLastError() != ERROR_INVALID_DATA) return false;
  SetLastError(ERROR_SUCCESS);  // a damaged file reads for what it holds
  return true;
}

bool IniFile::LoadTextFile(const std::string& path) {
  lines_.clear();
  std::string osPath, bytes;
  if (!OsPath(path, osPath) || !ReadWholeFile(osPath, bytes)) return false;
  IniFileAccess::SetText(*this, bytes);
  // The bytes are parsed before the NUL check, so a damaged file still leaves its lines in the
  // document.
  if (bytes.find('\0') == std::string::npos) return true;
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

bool IniFile::Save(const std::string& path) const {
  std::string osPath;
  if (!OsPath(path, osPath)) return false;
  return detail::AtomicWriteFile(osPath, IniFileAccess::Serialize(*this));
}

std::optional<std::string> IniFile::Get(const std::string& section, const std::string& key) const {
  std::size_t i = IniFileAccess::FindKey(*this, section, key);
  if (i == std::string::npos) return std::nullopt;
  return std::string(Unquote(IniFileAccess::RawValue(lines_[i])));
}

std::string IniFile::GetString(const std::string& section, const std::string& key, const std::string& def) const {
  std::optional<std::string> v = Get(section, key);
  return v ? *v : def;
}

int IniFile::GetInt(const std::string& section, const std::string& key, int def) const {
  std::optional<std::string> v = Get(section, key);
  // An empty value, after unquoting, also gives def; a value with no digits, such as "abc", gives
  // 0.
  if (!v || v->empty()) return def;
  std::string_view s = *v;
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  unsigned base = 10;
  // A prefix is taken only when a byte follows the '0': "0x" alone reads as 0, and "0b12" reads
  // binary 1 and stops at '2'.
  if (i + 1 < s.size() && s[i] == '0') {
    char p = s[i + 1];
    if (p == 'x' || p == 'X') base = 16;
    else if (p == 'o' || p == 'O') base = 8;
    else if (p == 'b' || p == 'B') base = 2;
    if (base != 10) i += 2;
  }
  std::uint32_t total = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else break;
    // A digit too large for the base ends the number, so "0o19" gives 1.
    if (digit >= base) break;
    total = total * base + digit;
  }
  // Unsigned arithmetic wraps modulo 2^32 before the cast: "4294967295" gives -1, as does "-0x1".
  if (negative) total = 0u - total;
  return static_cast<int>(total);
}

bool IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  std::size_t i = IniFileAccess::FindKey(*this, section, key);
  // An existing key is rewritten in its first line, and any spacing around '=' is dropped.
  if (i != std::string::npos) {
    lines_[i].text = lines_[i].key + "=" + value;  // the key keeps the case it was written with
    return true;
  }
  std::string name(Trim(key));
  Line keyLine{name + "=" + value, "", name, Line::Key};
  // Only the first section with a matching name receives a new key.
  for (std::size_t s = 0; s < lines_.size(); ++s) {
    if (lines_[s].kind != Line::Section || !SameName(lines_[s].section, section)) continue;
    std::size_t at = s + 1;
    // at moves past each non-blank line, comments included, so the key lands before trailing blank
    // lines; in an empty section it follows the header.
    for (std::size_t j = s + 1; j < lines_.size() && lines_[j].kind != Line::Section; ++j)
      if (!IsBlank(lines_[j].text)) at = j + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(keyLine));
    return true;
  }
  std::string secName(Trim(section));
  // With no such section, a header and the key are appended at the end of the file.
  lines_.push_back(Line{"[" + secName + "]", secName, "", Line::Section});
  lines_.push_back(std::move(keyLine));
  return true;
}

bool IniFile::SetMany(const std::string& section, const std::vector<std::pair<std::string, std::string>>& pairs) {
  if (HasLineBreak(section)) return false;
  // All pairs are checked before anything changes, so a bad pair leaves the document untouched.
  for (const auto& [key, value] : pairs)
    if (HasLineBreak(key) || HasLineBreak(value)) return false;
  if (pairs.empty()) return true;
  // The first line of each key in the sections of that name, and where Set puts a new key: after
  // the last line that is not blank of the first such section.
  std::unordered_map<std::string, std::size_t> keyLines;
  std::size_t firstSection = std::string::npos, at = 0;
  IniFileAccess::ForEachKeyLine(*this, section, [&](std::size_t i) {
    // emplace keeps the first index of a repeated key, the line Set would rewrite.
    keyLines.emplace(NameKey(lines_[i].key), i);
    return true;
  });
  for (std::size_t s = 0; s < lines_.size() && firstSection == std::string::npos; ++s) {
    if (lines_[s].kind != Line::Section || !SameName(lines_[s].section, section)) continue;
    firstSection = s;
    at = s + 1;
    for (std::size_t j = s + 1; j < lines_.size() && lines_[j].kind != Line::Section; ++j)
      if (!IsBlank(lines_[j].text)) at = j + 1;
  }
  std::vector<Line> added;
  std::unordered_map<std::string, std::size_t> addedLines;
  for (const auto& [key, value] : pairs) {
    const std::string name = NameKey(key);
    if (auto it = keyLines.find(name); it != keyLines.end()) {
      // Keys already in the file are rewritten in place, which leaves every stored index valid.
      lines_[it->second].text = lines_[it->second].key + "=" + value;
    } else if (auto a = addedLines.find(name); a != addedLines.end()) {
      // A key repeated in pairs, ignoring case, updates its pending line, so the last value wins
      // and the key is added once.
      added[a->second].text = added[a->second].key + "=" + value;
    } else {
      std::string trimmed(Trim(key));
      addedLines.emplace(name, added.size());
      added.push_back(Line{trimmed + "=" + value, "", trimmed, Line::Key});
    }
  }
  if (added.empty()) return true;
  // With no such section, a header is appended and the new keys follow it.
  if (firstSection == std::string::npos) {
    std::string secName(Trim(section));
    lines_.push_back(Line{"[" + secName + "]", secName, "", Line::Section});
    at = lines_.size();
  }
  // The insert comes after all in-place rewrites, because it shifts the indexes that keyLines
  // holds.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
  return true;
}

void IniFile::DeleteKeys(const std::string& section) {
  IniFileAccess::RemoveKeyLines(*this, section, [](const Line&) { return true; });
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
  IniFileAccess::RemoveKeyLines(*this, section, [&](const Line& l) { return SameName(l.key, key); });
}

void IniFile::DeleteSection(const std::string& section) {
  std::vector<Line> kept;
  kept.reserve(lines_.size());
  bool in = false;
  for (Line& l : lines_) {
    // A header sets in for itself and each line up to the next header, so the header, keys,
    // comments and blank lines of every same-named section go.
    if (l.kind == Line::Section) in = SameName(l.section, section);
    if (!in) kept.push_back(std::move(l));
  }
  lines_ = std::move(kept);
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const Line& l : lines_)
    if (l.kind == Line::Section && seen.insert(NameKey(l.section)).second) names.push_back(l.section);
  return names;
}

std::vector<std::string> IniFile::KeyNames(const std::string& section) const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  IniFileAccess::ForEachKeyLine(*this, section, [&](std::size_t i) {
    if (seen.insert(NameKey(lines_[i].key)).second) names.push_back(lines_[i].key);
    return true;
  });
  return names;
}

std::unordered_map<std::string, std::string> IniFile::Values(const std::string& section) const {
  std::unordered_map<std::string, std::string> values;
  IniFileAccess::ForEachKeyLine(*this, section, [&](std::size_t i) {
    // emplace keeps the first occurrence, the same line Get reads.
    values.emplace(NameKey(lines_[i].key), std::string(Unquote(IniFileAccess::RawValue(lines_[i]))));
    return true;
  });
  return values;
}

std::optional<std::string> IniFile::Lookup(const std::unordered_map<std::string, std::string>& values,
                                           std::string_view key) {
  // The map's keys are already in NameKey form, so the lookup key is folded the same way.
  auto it = values.find(NameKey(key));
  if (it == values.end()) return std::nullopt;
  return it->second;
}

bool IniFile::HasSection(const std::string& section) const {
  for (const Line& l : lines_)
    if (l.kind == Line::Section && SameName(l.section, section)) return true;
  return false;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file) {
  std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
  IniFile ini;
  // Load's result is ignored: a missing or unreadable file reads as empty and def applies.
  ini.Load(file);
  if (std::optional<std::string> v = ini.Get(section, key)) return *v;
  // Windows drops the default's trailing blanks.
  std::size_t end = def.find_last_not_of(' ');
  // Only spaces are dropped: "ab  " gives "ab", and an all-space default gives "".
  return end == std::string::npos ? std::string() : def.substr(0, end + 1);
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int def, const std::string& file) {
  std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
  IniFile ini;
  ini.Load(file);
  return ini.GetInt(section, key, def);
}

bool WritePrivateProfileString(const std::string& section, const char* key, const char* value,
                               const std::string& file) {
  std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
  IniFile ini;
  // existed is also true for a NUL-damaged file, which Load accepts.
  bool existed = ini.Load(file);
  // An existing file that cannot be read is never replaced by one holding only this change.
  if (!existed && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  std::string before = IniFileAccess::Serialize(ini);
  if (key == nullptr) {
    ini.DeleteSection(section);
  } else if (value == nullptr) {
    ini.DeleteKey(section, key);
  } else if (!ini.Set(section, key, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Deletions from a missing file, and edits that leave the bytes the same, succeed without
  // creating or rewriting the file.
  if (IniFileAccess::Serialize(ini) == before && (existed || key == nullptr || value == nullptr)) {
    SetLastError(ERROR_SUCCESS);
    return true;  // nothing to change
  }
  return ini.Save(file);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file) {
  std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
  IniFile ini;
  ini.Load(file);
  return ini.SectionNames();
}

std::vector<std::string> GetPrivateProfileKeyNames(const std::string& section, const std::string& file) {
  std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
  IniFile ini;
  ini.Load(file);
  return ini.KeyNames(section);
}

}  // namespace plat
