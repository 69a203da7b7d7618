#pragma once
// The step that turns a received "Catalog.ini" blob back into the catalog text it carries,
// in code page 932, keeping the last-write time the file had on the server.
#include <cstdint>
#include <optional>
#include <string>

#include "descrambler/vrn_translate.h"

namespace received_catalog {

// A catalog larger than this is never read into memory; it stays as received.
constexpr std::uint64_t kMaxCatalogBytes = 64ull << 20;

// The descrambler and the key passed with every call.
struct Translator {
  VrnTranslateFn translate = nullptr;
  const unsigned char* key = nullptr;  // 16 bytes
};

// True when the file's last path component is "Catalog.ini", ignoring case.
bool IsCatalogName(const std::string& path);

// True when the file is a blob of the program (it is read whole, at most kMaxCatalogBytes).
bool IsScrambledFile(const Translator& t, const std::string& path);

// Text of a code page converted to code page 932; nullopt when the code page is unknown to the
// system or a character has no code page 932 form.
std::optional<std::string> ToCodePage932(const std::string& text, std::uint32_t codePage);

// Writes the descrambled content of source into target with source's last-write time: the
// bytes unchanged when they are no blob, else the payload in code page 932. False (last error
// set) when source cannot be read, the payload cannot be converted, or target cannot be
// written or timed.
bool DescrambleFileTo(const Translator& t, const std::string& source, const std::string& target);

// Makes the file anew with data and sets its last-write time; true only when both succeeded.
bool WriteFileWithTime(const std::string& path, const std::string& data, std::uint64_t lastWriteTime);

// The folder for temporary files: $TMPDIR, else /tmp.
std::string TempFolder();

enum class Outcome {
  kNotScrambled,    // no blob (or too large): left as received
  kDescrambled,     // replaced by its catalog text
  kNoTempFile,      // no temporary file could be made: left as received (last error set)
  kFailed,          // descrambling failed: left as received
};
// The whole step on a received file: check, descramble into a temporary file, copy it back
// over the received file, delete the temporary file.
Outcome DescrambleReceived(const Translator& t, const std::string& path);

}  // namespace received_catalog
