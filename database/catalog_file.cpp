/*
 * Reads an inventory file whole, turns it into code page 932 text, and parses its key=value lines
 * into a CCatalogRecord, with the profile's catalog type choosing which sections count. Parse
 * reads the bytes and records in a ReadOutcome why a file could not be read. ParseText decodes the
 * bytes, starts at the first '[', and walks the lines. Decoding records the output byte ranges of
 * lines that lost characters or took look-alikes, and the line walk matches those ranges to each
 * key's line so the outcome can name the affected keys. CCatalogRecord keeps the entries and asks
 * the profile to match each key as it is added.
 */
#include "database/catalog_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "database/catalog_item.h"
#include "database/config_db.h"
#include "database/inventory_encoding.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/path_text.h"

namespace {
// Type 0 remembers only header lines shorter than this.
constexpr std::size_t kMaxRememberedHeader = 100;
// What a share's agent keeps of its largest reply for itself.
constexpr std::uint64_t kShareReadMargin = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Leading and trailing blanks, tabs, CRs and LFs go (none of them is ever a trail byte).
std::string_view Trim(std::string_view s) {
  // Example: " \tA=1\r" gives "A=1"; a string of blanks only gives an empty view.
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

using Form = plat::cp932::UnicodeForm;

// All ones lies above U+10FFFF, the largest value either decoder below can produce, so it never
// collides with a real character.
constexpr char32_t kBroken = 0xFFFFFFFF;

// The characters of Unicode text in the form given; a damaged place (a lead byte with the
// continuation bytes after it, an unpaired surrogate) is one kBroken, as FromUnicode replaces it.
std::vector<char32_t> CodePoints(std::string_view s, Form form) {
  std::vector<char32_t> out;
  if (form == Form::Utf8) {
    for (std::size_t i = 0; i < s.size();) {
      const auto c = static_cast<unsigned char>(s[i]);
      // The sequence length comes from the lead byte: 00–7F is 1, C2–DF is 2, E0–EF is 3, F0–F4 is
      // 4, and anything else (a stray continuation byte, C0, C1, F5 and up) is 0, which makes a
      // one-byte kBroken.
      const std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
      char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
      std::size_t k = 1;
      while (k < std::max<std::size_t>(n, 1) && i + k < s.size() && (s[i + k] & 0xC0) == 0x80) cp = cp << 6 | (s[i + k++] & 0x3F);
      // This rejects a truncated sequence, an overlong 3- or 4-byte form, an encoded surrogate and
      // anything above U+10FFFF. Overlong 2-byte forms cannot get here because C0 and C1 already
      // give n == 0.
      const bool whole = n > 0 && k == n && !(n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) &&
                         !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF));
      out.push_back(whole ? cp : kBroken);
      // The bytes actually consumed are skipped, so a damaged sequence and its continuation bytes
      // count as one kBroken.
      i += k;
    }
    return out;
  }
  const auto unitAt = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    return form == Form::Utf16LE ? a | b << 8 : a << 8 | b;
  };
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    const char32_t u = unitAt(i);
    // A high surrogate joins only a complete low surrogate after it. For example, D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < s.size() && unitAt(i + 2) >= 0xDC00 && unitAt(i + 2) < 0xE000) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
      i += 2;
    } else {
      out.push_back(u >= 0xD800 && u < 0xE000 ? kBroken : u);
    }
  }
  // An odd trailing byte cannot form a unit and counts as one damaged place.
  if (s.size() % 2) out.push_back(kBroken);
  return out;
}

std::string Utf8Of(char32_t cp) {
  std::string out;
  plat::cp932::AppendUtf8(out, cp);
  return out;
}

std::string CodePointName(char32_t cp) {
  char name[16];
  // At least four hex digits, such as "U+00A5". Sixteen bytes are enough for the longest form,
  // "U+FFFFFFFF".
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

// The characters of Unicode text that its code page 932 reading holds as look-alikes (U+301C as
// ～): "U+301C (～), U+2212 (－)"; "" when none.
std::string LookAlikesOf(std::string_view unicode, Form form, std::string_view cp932) {
  const std::vector<char32_t> written = CodePoints(unicode, form);
  const std::vector<char32_t> read = CodePoints(plat::cp932::ToUtf8Replacing(cp932), Form::Utf8);
  std::string out;
  // The two sides are compared position by position, so when the character counts differ no
  // pairing is possible and nothing is reported.
  if (written.size() != read.size()) return out;
  for (std::size_t i = 0; i < written.size(); ++i) {
    // Positions that are unchanged, damaged in the written text, or read as the replacement
    // character are skipped: those count as replaced characters, not look-alikes.
    if (written[i] == read[i] || written[i] == kBroken || read[i] == static_cast<char32_t>(plat::cp932::kReplacement)) continue;
    const std::string item = CodePointName(written[i]) + " (" + plat::cp932::FromUtf8(Utf8Of(read[i])).value_or("?") + ")";
    // An item that repeats in the same text is listed only once.
    if (out.find(item) != std::string::npos) continue;
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

// The UTF-8 reading of bytes, as code page 932 text for a note: a character without a code page
// 932 form as "U+XXXX", a damaged place as "?".
std::string Utf8ReadingForNote(std::string_view bytes) {
  std::string out;
  for (const char32_t cp : CodePoints(bytes, Form::Utf8)) {
    if (cp == kBroken) {
      out += plat::cp932::kReplacement;
      continue;
    }
    const std::optional<std::string> c = plat::cp932::FromUtf8(Utf8Of(cp));
    out += c ? *c : CodePointName(cp);
  }
  return out;
}

// A line of the result, [begin, end), with a note on what changed in it.
struct ChangedLine {
  // Byte offsets in the decoded output. ParseText compares these offsets with its own line
  // positions in the same text.
  std::size_t begin, end;
  std::string lookAlikes;  // "" when a character was replaced by '?'
};

// Unicode text as code page 932, a line at a time (its line break with it), telling each line of
// the result in which a character was replaced by '?' and each that took look-alikes.
std::string FromUnicodeByLine(std::string_view body, Form form, std::vector<ChangedLine>& replacedLines,
                              std::vector<ChangedLine>& lookAlikeLines) {
  const std::size_t unit = form == Form::Utf8 ? 1 : 2;
  std::string out;
  out.reserve(body.size());
  // Each piece is converted on its own, so the replacement flag and the look-alikes belong to that
  // piece's output range alone.
  const auto append = [&](std::string_view piece) {
    bool replaced = false;
    const std::size_t begin = out.size();
    const std::string line = plat::cp932::FromUnicode(piece, form, &replaced);
    out += line;
    if (replaced) replacedLines.push_back({begin, out.size(), {}});
    if (std::string lookAlikes = LookAlikesOf(piece, form, line); !lookAlikes.empty())
      lookAlikeLines.push_back({begin, out.size(), std::move(lookAlikes)});
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i + unit <= body.size(); i += unit) {
    const auto a = static_cast<unsigned char>(body[i]);
    const unsigned c = unit == 1                  ? a
                       : form == Form::Utf16LE ? a | static_cast<unsigned char>(body[i + 1]) << 8
                                               : a << 8 | static_cast<unsigned char>(body[i + 1]);
    // A CR or LF unit ends a piece and stays in it, so "A\r\nB" gives "A\r", "\n" and "B". In
    // UTF-8 these bytes never occur inside a multibyte sequence.
    if (c != '\r' && c != '\n') continue;
    append(body.substr(start, i + unit - start));
    start = i + unit;
  }
  // The rest after the last break, which may be empty; append then adds no text.
  append(body.substr(start));
  return out;
}

// The file's text as code page 932: after a byte-order mark, or as judged from the bytes.
std::string DecodeText(const std::string& bytes, CCatalogFile::ReadOutcome& outcome,
                       std::vector<ChangedLine>& replacedLines, std::vector<ChangedLine>& lookAlikeLines) {
  using Outcome = CCatalogFile::ReadOutcome;
  const std::string_view all(bytes);
  Form form = Form::Utf8;
  std::size_t mark = 0;
  // The byte-order mark decides the form and is left out of the text; the bytes are judged only
  // when there is no mark.
  if (all.substr(0, 3) == "\xEF\xBB\xBF") {
    form = Form::Utf8, mark = 3;
  } else if (all.substr(0, 2) == "\xFF\xFE") {
    form = Form::Utf16LE, mark = 2;
  } else if (all.substr(0, 2) == "\xFE\xFF") {
    form = Form::Utf16BE, mark = 2;
  } else {
    const inventory_encoding::Judgement judged = inventory_encoding::Judge(all);
    // Zero bytes that cannot be read as text make the file NotText, and the caller stops here.
    if (judged.unreadableZeros) {
      outcome.result = Outcome::NotText;
      return std::string();
    }
    switch (judged.encoding) {
      case inventory_encoding::Encoding::Cp932:
        outcome.ambiguous = judged.ambiguous;
        // Code page 932 bytes are returned unchanged, so no line is recorded as replaced or as
        // having look-alikes.
        return bytes;
      case inventory_encoding::Encoding::Utf8:
        form = Form::Utf8, outcome.guessed = Outcome::GuessedUtf8;
        break;
      case inventory_encoding::Encoding::Utf16LE:
        form = Form::Utf16LE, outcome.guessed = Outcome::GuessedUtf16LE;
        break;
      case inventory_encoding::Encoding::Utf16BE:
        form = Form::Utf16BE, outcome.guessed = Outcome::GuessedUtf16BE;
        break;
    }
  }
  const std::string_view body = all.substr(mark);
  // One conversion of the whole body covers the usual case. The second, line-by-line pass runs
  // only when this one found something to report per key.
  std::string text = plat::cp932::FromUnicode(body, form, &outcome.replaced);
  // Rare: read again line by line to tell which keys lost characters or took look-alikes.
  if (outcome.replaced || !LookAlikesOf(body, form, text).empty())
    text = FromUnicodeByLine(body, form, replacedLines, lookAlikeLines);
  return text;
}

bool IsHeaderLine(std::string_view line) {
  if (line.empty() || line.front() != '[') return false;
  const std::size_t last = plat::cp932::LastCharPos(line);
  // The last character, not the last byte, must be a one-byte ']': a two-byte character whose
  // trail byte equals ']' does not end a header.
  return last != std::string_view::npos && line[last] == ']' && plat::cp932::CharLen(line, last) == 1;
}
}  // namespace

CCatalogFile::CCatalogFile(const std::string& folder, const std::string& fileName) {
  m_strPath = folder;
  // For example, "inv" and "a.ini" give "inv/a.ini", while an empty folder leaves just "a.ini".
  if (!folder.empty() && !plat::path::EndsWithSeparator(folder)) m_strPath += '/';
  m_strPath += fileName;
}

std::unique_ptr<CCatalogRecord> CCatalogFile::Parse(const CConfigDB* profile, ReadOutcome* outcome) const {
  ReadOutcome own;
  // The caller may pass no outcome; a local one then takes the results.
  if (!outcome) outcome = &own;
  *outcome = ReadOutcome();
  std::string data;
  if (!plat::fs::ReadWholeFile(m_strPath, data, kMaxFileSize)) {
    outcome->result = ReadOutcome::CannotOpen;
    // The error is taken right away, before the calls below can change it.
    outcome->error = plat::GetLastError();
    // A share reads a little less in one piece: a file near the limit counts as too large.
    plat::fs::FindData info;
    // With the limit L, any file larger than L − 64 bytes is reported as TooLarge rather than
    // CannotOpen.
    if (plat::fs::GetFileInfo(m_strPath, info) && info.size + kShareReadMargin > kMaxFileSize)
      outcome->result = ReadOutcome::TooLarge;
    // A named pipe or device under the inventory's name is no file to read.
    std::string os;
    struct stat st {};
    // The check uses stat only on a path that is not a share. The result stays CannotOpen or
    // TooLarge, and notRegular is added to it.
    if (!plat::fs::IsSharePath(m_strPath) && plat::fs::ToOsPath(m_strPath, os) && ::stat(os.c_str(), &st) == 0 &&
        !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      outcome->notRegular = true;
    return nullptr;
  }
  return ParseText(data, profile, outcome);
}

std::unique_ptr<CCatalogRecord> CCatalogFile::ParseText(const std::string& bytes, const CConfigDB* profile,
                                                        ReadOutcome* outcome) const {
  // Unlike Parse, this does not reset *outcome; any fields the caller set are kept.
  ReadOutcome own;
  if (!outcome) outcome = &own;
  std::vector<ChangedLine> replacedLines, lookAlikeLines;
  const std::string data = DecodeText(bytes, *outcome, replacedLines, lookAlikeLines);
  // Both lists and the lines below run in increasing output order, so each iterator only moves
  // forward.
  auto nextReplaced = replacedLines.cbegin(), nextLookAlike = lookAlikeLines.cbegin();
  if (outcome->result == ReadOutcome::NotText) return nullptr;
  // This also covers a file that holds nothing but a byte-order mark.
  if (data.empty()) {
    outcome->result = ReadOutcome::Empty;
    return nullptr;
  }
  outcome->result = ReadOutcome::NotInventory;
  // The start: the first "[" as a whole character before any zero byte; past a zero byte the
  // search goes on byte by byte.
  const std::size_t firstZero = data.find('\0');
  // Example: with a zero byte at 10 and the only '[' at 20, the character-aware search over bytes
  // 0–9 fails, and the byte search from 10 finds 20.
  std::size_t start = plat::cp932::Find(std::string_view(data).substr(0, firstZero), '[');
  if (start == std::string::npos) {
    if (firstZero == std::string::npos) return nullptr;
    start = data.find('[', firstZero);
    if (start == std::string::npos) return nullptr;
  }
  // From here on the file counts as Read, even if no key is kept.
  outcome->result = ReadOutcome::Read;
  const std::string_view text = std::string_view(data).substr(start);

  // Without a profile, type 0 is used.
  const int type = profile ? profile->GetCatalogType() : 0;
  std::string header;
  if (type == CConfigDB::CATALOG_NAMED_SECTION) header = "[" + profile->GetCatalogSection() + "]";
  bool skip = false, inSection = false, remembered = false;

  auto record = std::make_unique<CCatalogRecord>(this);
  record->SetProfile(profile);

  std::size_t pos = 0;
  std::string withoutZeros;
  while (pos < text.size()) {
    // CR and LF each end a line, so "A=1\r\nB=2" gives "A=1", then an empty line that is skipped,
    // then "B=2".
    std::size_t eol = text.find_first_of("\r\n", pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view raw = text.substr(pos, eol - pos);
    // These are positions in the decoded text, the same space as the ChangedLine ranges.
    const std::size_t lineBegin = start + pos, lineEnd = start + eol;
    pos = eol + 1;
    // A zero byte is dropped from its line; the line and the reading go on.
    const bool zeroBytes = raw.find('\0') != std::string_view::npos;
    if (zeroBytes) {
      withoutZeros.assign(raw);
      withoutZeros.erase(std::remove(withoutZeros.begin(), withoutZeros.end(), '\0'), withoutZeros.end());
      // raw now points into withoutZeros, which is reused for the next line that has zeros.
      raw = withoutZeros;
    }
    if (raw.empty()) continue;  // nothing between two line breaks
    const std::string_view line = Trim(raw);
    // A line of blanks ends the reading with the keys read so far. A line that held only zero
    // bytes is skipped instead, above.
    if (line.empty()) break;  // a line of blanks ends the reading

    if (IsHeaderLine(line)) {
      skip = false;
      switch (type) {
        case CConfigDB::CATALOG_PROFILE_FORMAT:
          // After a header has been remembered, "[]" skips the keys that follow it, and any other
          // header drops every entry read so far. For example, "[A] x=1 [B] y=2" keeps only y. A
          // header of 100 bytes or more still clears the entries but is not remembered.
          if (remembered) {
            if (line.size() <= 2) {
              skip = true;
              continue;
            }
            record->RemoveAll();
          }
          if (line.size() < kMaxRememberedHeader) {
            header = line;
            remembered = true;
          }
          continue;
        case CConfigDB::CATALOG_NAMED_SECTION:
          // The first header after the wanted section ends the reading.
          if (inSection) return record;
          if (plat::cp932::EqualsNoCase(line, header)) inSection = true;
          continue;
        case CConfigDB::CATALOG_ALL_SECTIONS:
          header = line;
          continue;
        // An unknown type returns the record at the first line, header or not, so it stays empty.
        default:
          return record;
      }
    }
    if (skip) continue;
    switch (type) {
      case CConfigDB::CATALOG_PROFILE_FORMAT:
        // Keys before the first remembered header are not read.
        if (!remembered) continue;
        break;
      case CConfigDB::CATALOG_NAMED_SECTION:
        if (!inSection) continue;
        break;
      case CConfigDB::CATALOG_ALL_SECTIONS:
        break;
      default:
        return record;
    }
    if (line.front() == ';') continue;
    const std::size_t eq = plat::cp932::Find(line, '=');
    if (eq == std::string_view::npos) continue;
    std::string key(Trim(line.substr(0, eq)));
    std::string_view value = Trim(line.substr(eq + 1));
    // The header keeps its brackets: "[Net]" and "Host=a" give the key "[Net].Host", which is
    // never empty.
    if (type == CConfigDB::CATALOG_ALL_SECTIONS) key = header + "." + key;
    // Only a value longer than two characters loses its quotes: "\"a\"" becomes a, while "\"\""
    // stays as two quote marks.
    if (value.size() > 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key.empty()) continue;
    if (zeroBytes) outcome->zeroByteKeys.push_back(key);
    // When the file's encoding was ambiguous, any line with a byte of 0x80 or more records the
    // key, its value and the UTF-8 reading of that value.
    if (outcome->ambiguous && std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      outcome->ambiguousKeys.push_back({key, std::string(value), Utf8ReadingForNote(value)});
    while (nextReplaced != replacedLines.cend() && nextReplaced->end <= lineBegin) ++nextReplaced;
    if (nextReplaced != replacedLines.cend() && nextReplaced->begin < lineEnd) outcome->replacedKeys.push_back(key);
    while (nextLookAlike != lookAlikeLines.cend() && nextLookAlike->end <= lineBegin) ++nextLookAlike;
    if (nextLookAlike != lookAlikeLines.cend() && nextLookAlike->begin < lineEnd)
      outcome->lookAlikeKeys.push_back({key, nextLookAlike->lookAlikes});
    // AddEntry keeps the pointer in the record's entry list.
    auto* entry = new CCatalogEntry();
    entry->SetKey(key);
    entry->SetValue(std::string(value));
    record->AddEntry(entry);
  }
  return record;
}

// ---- CCatalogRecord ----

const std::string& CCatalogRecord::GetFolderName() const {
  // The cache is filled on first use and never refreshed. For example, "inv/a.ini" gives "INV",
  // and a path without a separator gives "".
  if (!m_bFolderNameCached) {
    const std::string path = GetSourcePath();
    const std::size_t sep = plat::path::LastSeparator(path);
    m_strFolderName = plat::cp932::ToUpper(sep == std::string::npos ? std::string() : path.substr(0, sep));
    m_bFolderNameCached = true;
  }
  return m_strFolderName;
}

int CCatalogRecord::AddEntry(CCatalogEntry* entry) {
  entry->SetItemIndex(-1);
  int item = -1, report = -1;
  // The hint passed to MatchKey moves to one past the last matched item. The report index is set
  // only when MatchKey gives one of 0 or more.
  if (m_pProfile && m_pProfile->MatchKey(entry->GetKey(), m_nKeyHint, item, report)) {
    entry->SetItemIndex(item);
    m_nKeyHint = item + 1;
    ++m_nMatched;
    if (report >= 0) {
      entry->SetReportIndex(report);
      ++m_nReportMatched;
    }
  }
  m_entries.emplace_back(entry);
  // The index of the entry just added.
  return GetSize() - 1;
}

void CCatalogRecord::RemoveAll() {
  m_entries.clear();
  m_nMatched = 0;
  m_nReportMatched = 0;
}

CCatalogEntry* CCatalogRecord::GetEntry(int index) const {
  // An index out of range gives null, and the getters below then return "".
  if (index < 0 || index >= GetSize()) return nullptr;
  return m_entries[static_cast<std::size_t>(index)].get();
}

std::string CCatalogRecord::GetValueAt(int index) const {
  const CCatalogEntry* e = GetEntry(index);
  return e ? e->GetValue() : std::string();
}

std::string CCatalogRecord::GetKeyAt(int index) const {
  const CCatalogEntry* e = GetEntry(index);
  return e ? e->GetKey() : std::string();
}

// The first key that matches case-insensitively wins; -1 when none does.
int CCatalogRecord::FindKey(const std::string& key) const {
  for (int i = 0; i < GetSize(); ++i) {
    if (plat::cp932::EqualsNoCase(m_entries[static_cast<std::size_t>(i)]->GetKey(), key)) return i;
  }
  return -1;
}

// A missing key gives -1, which GetValueAt turns into "".
std::string CCatalogRecord::GetValueOf(const std::string& key) const { return GetValueAt(FindKey(key)); }

void CCatalogRecord::RemoveEntry(int index, int count) {
  if (index < 0 || index >= GetSize() || count <= 0) return;
  // The count is clipped to the end. For example, with 5 entries, index 3 and count 10 remove
  // entries 3 and 4.
  const int last = std::min(GetSize(), index + count);
  m_entries.erase(m_entries.begin() + index, m_entries.begin() + last);
}
