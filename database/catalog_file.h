#pragma once
// Inventory files and their reading: CCatalogFile is one file found by the database builder,
// CCatalogFile::Parse turns it into a CCatalogRecord of key/value entries (CCatalogEntry), taken
// from the lines that the database profile's catalog type selects and matched against the
// profile's key list. Text is code page 932: searches, trimming and comparisons treat a
// double-byte character as one unit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"

class CConfigDB;
class CCatalogRecord;

class CCatalogFile {
 public:
  // A file larger than this is not read (it comes from a server and could be anything).
  static constexpr std::uint64_t kMaxFileSize = 64u << 20;

  // folder + a separator (unless the folder ends with one) + the name as listed.
  CCatalogFile(const std::string& folder, const std::string& fileName);
  virtual const std::string& GetPath() const { return m_strPath; }
  virtual ~CCatalogFile() = default;

  // How a reading went: what Parse returns nothing for, and what it changed on the way.
  struct ReadOutcome {
    // NotText: zero bytes that neither UTF-16 nor any other reading explains.
    enum Result { Read, CannotOpen, TooLarge, Empty, NotInventory, NotText } result = Read;
    // The text's encoding when it was decided from the bytes, without a byte-order mark.
    enum Guess { NoGuess, GuessedUtf8, GuessedUtf16LE, GuessedUtf16BE } guessed = NoGuess;
    DWORD error = 0;           // CannotOpen: why
    bool notRegular = false;   // CannotOpen: the name is a named pipe or a device
    // Unicode text held characters with no code page 932 form, or damaged sequences (each one
    // plat::cp932::kReplacement).
    bool replaced = false;
    // Keys of the entries whose line held such a character, in file order.
    std::vector<std::string> replacedKeys;
    // Read as code page 932 although the bytes are also UTF-8 that a writer may have meant; each
    // entry whose line holds bytes beyond ASCII, with its value in both readings (the UTF-8 one
    // in code page 932, a character without a code page 932 form as "U+XXXX").
    bool ambiguous = false;
    struct TwoReadings {
      std::string key, asCp932, asUtf8;
    };
    std::vector<TwoReadings> ambiguousKeys;
    // Entries whose line held characters of Unicode text read as code page 932 look-alikes
    // (U+301C as ～): the key and the characters ("U+301C → ～"), in file order.
    struct LookAlikes {
      std::string key, characters;
    };
    std::vector<LookAlikes> lookAlikeKeys;
    // Keys of the entries whose line held zero bytes (dropped from the line), in file order.
    std::vector<std::string> zeroByteKeys;
  };

  // Reads the file with the profile's catalog type; nullptr when it cannot be opened, is larger
  // than kMaxFileSize, is empty or holds no "[" (outcome says which). A file with a UTF-8 or
  // UTF-16 byte-order mark is read as that text; without a mark, as
  // inventory_encoding::Judge judges it. A zero byte ends no line and no reading: it is dropped
  // from its line.
  std::unique_ptr<CCatalogRecord> Parse(const CConfigDB* profile, ReadOutcome* outcome = nullptr) const;
  // The same for text already in memory (the file's bytes).
  std::unique_ptr<CCatalogRecord> ParseText(const std::string& data, const CConfigDB* profile,
                                            ReadOutcome* outcome = nullptr) const;

 private:
  std::string m_strPath;
};

class CCatalogEntry {
 public:
  virtual ~CCatalogEntry() = default;
  virtual int GetReportIndex() const { return m_nReportIndex; }
  virtual void SetReportIndex(int n) { m_nReportIndex = n; }
  virtual int GetItemIndex() const { return m_nItemIndex; }
  virtual void SetItemIndex(int n) { m_nItemIndex = n; }
  void SetKey(const std::string& key) { m_strKey = key; }
  const std::string& GetKey() const { return m_strKey; }
  void SetValue(const std::string& value) { m_strValue = value; }
  const std::string& GetValue() const { return m_strValue; }

 private:
  int m_nItemIndex = -1;
  int m_nReportIndex = -1;
  std::string m_strValue;
  std::string m_strKey;
};

class CCatalogRecord {
 public:
  explicit CCatalogRecord(const CCatalogFile* source) : m_pSource(source) {}
  virtual ~CCatalogRecord() = default;
  CCatalogRecord(const CCatalogRecord&) = delete;
  CCatalogRecord& operator=(const CCatalogRecord&) = delete;

  // The source's folder (up to its last separator), upper-cased; cached.
  virtual const std::string& GetFolderName() const;
  virtual std::string GetSourcePath() const { return m_pSource ? m_pSource->GetPath() : std::string(); }
  virtual void SetProfile(const CConfigDB* profile) { m_pProfile = profile; }
  virtual bool HasMatches() const { return m_nMatched > 0; }
  virtual bool HasReportMatches() const { return m_nReportMatched > 0; }
  // Matches the entry against the profile's keys, appends it (ownership passes), returns its index.
  virtual int AddEntry(CCatalogEntry* entry);
  virtual void RemoveAll();
  virtual std::string GetValueAt(int index) const;
  // The first entry whose key equals, ignoring case.
  virtual std::string GetValueOf(const std::string& key) const;
  virtual int FindKey(const std::string& key) const;
  virtual bool HasKey(const std::string& key) const { return FindKey(key) != -1; }
  virtual std::string GetKeyAt(int index) const;
  virtual CCatalogEntry* GetEntry(int index) const;
  virtual void RemoveEntry(int index, int count = 1);
  int GetSize() const { return static_cast<int>(m_entries.size()); }
  int GetMatchedCount() const { return m_nMatched; }
  int GetReportMatchedCount() const { return m_nReportMatched; }

 private:
  std::vector<std::unique_ptr<CCatalogEntry>> m_entries;
  const CCatalogFile* m_pSource = nullptr;
  const CConfigDB* m_pProfile = nullptr;
  int m_nMatched = 0;
  int m_nReportMatched = 0;
  int m_nKeyHint = 0;  // the profile key tried first for the next entry
  mutable std::string m_strFolderName;
  mutable bool m_bFolderNameCached = false;
};
