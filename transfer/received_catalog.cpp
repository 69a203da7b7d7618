/*
 * Detects a received catalog blob, runs the translator on it, and writes the payload back as code
 * page 932 text with the received file's last-write time. DescrambleReceived drives the steps.
 * IsScrambledFile reads the file whole and asks the translator, DescrambleFileTo writes into a
 * temporary file from TempFolder, and the copy back over the received file keeps that time. Text
 * in other code pages goes through iconv to UTF-8 and then to code page 932.
 */
#include "transfer/received_catalog.h"

#include <cerrno>
#include <cstdlib>
#include <iconv.h>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/last_error.h"

namespace received_catalog {
namespace {

namespace fs = plat::fs;
constexpr std::uint32_t kCodePage932 = 932;

// iconv's name of a Windows code page.
std::string IconvName(std::uint32_t codePage) {
  switch (codePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 20932:
    case 51932: return "EUC-JP";
    case 50220: return "ISO-2022-JP";
    case 936: return "GBK";
    case 949: return "CP949";
    case 950: return "BIG5";
  }
  // The Latin code pages map by their last digit: 28593 gives "ISO-8859-3"; anything unlisted
  // becomes "CP" and its number.
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
  return "CP" + std::to_string(codePage);
}

std::optional<std::string> Iconv(const std::string& text, const std::string& from, const char* to) {
  iconv_t cd = iconv_open(to, from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // The buffer starts at four bytes per input byte plus 16 (10 bytes give 56). On E2BIG it doubles
  // while the bytes already written are kept, and any other error, such as an invalid sequence,
  // yields nullopt.
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  bool ok = true;
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) continue;
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    const std::size_t used = out.size() - outLeft;
    out.resize(out.size() * 2);
    outPtr = out.data() + used;
    outLeft = out.size() - used;
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  // The unused tail of the buffer is cut off.
  out.resize(out.size() - outLeft);
  return out;
}

bool ReadCatalog(const std::string& path, std::string& data) {
  return fs::ReadWholeFile(path, data, kMaxCatalogBytes);
}

}  // namespace

bool IsCatalogName(const std::string& path) {
  // The name starts after whichever separator comes last: "a\b/Catalog.INI" gives back 1 and slash
  // 3, so the name is "Catalog.INI", which matches.
  const std::size_t back = plat::cp932::ReverseFind(path, '\\');
  const std::size_t slash = plat::cp932::ReverseFind(path, '/');
  std::size_t cut = std::string::npos;
  if (back != std::string::npos) cut = back;
  if (slash != std::string::npos && (cut == std::string::npos || slash > cut)) cut = slash;
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  return plat::cp932::EqualsNoCase(name, "Catalog.ini");
}

bool IsScrambledFile(const Translator& t, const std::string& path) {
  // Without a translator or a key no file counts as a blob; one the size check rejects is left as
  // received.
  if (!t.translate || !t.key) return false;
  fs::FindData info;
  if (!fs::GetFileInfo(path, info) || info.size > kMaxCatalogBytes) return false;
  std::string data;
  if (!ReadCatalog(path, data)) return false;
  std::uint32_t payloadSize = 0, codePage = 0;
  return t.translate(t.key, data.data(), static_cast<std::uint32_t>(data.size()), &payloadSize, &codePage) != nullptr;
}

std::optional<std::string> ToCodePage932(const std::string& text, std::uint32_t codePage) {
  // Text already in code page 932, or empty text, is returned unchanged with no conversion.
  if (codePage == kCodePage932 || text.empty()) return text;
  auto utf8 = Iconv(text, IconvName(codePage), "UTF-8");
  if (!utf8) return std::nullopt;
  return plat::cp932::FromUtf8(*utf8);
}

bool WriteFileWithTime(const std::string& path, const std::string& data, std::uint64_t lastWriteTime) {
  return fs::WriteWholeFile(path, data) && fs::SetLastWriteTime(path, lastWriteTime);
}

bool DescrambleFileTo(const Translator& t, const std::string& source, const std::string& target) {
  fs::FindData info;
  if (!fs::GetFileInfo(source, info)) return false;
  if (info.size > kMaxCatalogBytes) return plat::Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::string data;
  if (!ReadCatalog(source, data)) return false;
  std::uint32_t payloadSize = 0, codePage = 0;
  void* payload = t.translate ? t.translate(t.key, data.data(), static_cast<std::uint32_t>(data.size()),
                                            &payloadSize, &codePage)
                              : nullptr;
  // When the translator finds no blob (or there is none), the bytes are copied unchanged with the
  // source's time.
  if (!payload) return WriteFileWithTime(target, data, info.lastWriteTime);
  std::string text(static_cast<const char*>(payload), payloadSize);
  auto converted = ToCodePage932(text, codePage);
  if (!converted) return plat::Fail(ERROR_NO_UNICODE_TRANSLATION);
  return WriteFileWithTime(target, *converted, info.lastWriteTime);
}

std::string TempFolder() {
  // The environment holds UTF-8; paths inside the program are code page 932.
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR, or one with no code page 932 form, falls back to "/tmp".
  if (dir && *dir)
    if (auto cp = plat::cp932::FromUtf8(dir)) return *cp;
  return "/tmp";
}

Outcome DescrambleReceived(const Translator& t, const std::string& path) {
  if (!IsScrambledFile(t, path)) return Outcome::kNotScrambled;
  const std::string temp = fs::GetTempFileName(TempFolder(), "ini");
  if (temp.empty()) return Outcome::kNoTempFile;
  Outcome outcome = Outcome::kFailed;
  if (DescrambleFileTo(t, path, temp)) {
    // Normal attributes clear read-only on the received file, so the copy over it can succeed.
    fs::SetFileAttributes(path, fs::FILE_ATTRIBUTE_NORMAL);
    // The copy keeps the temporary file's time, which is the one the file had on the server.
    if (fs::CopyFile(temp, path, false)) outcome = Outcome::kDescrambled;
  }
  // The last error of the failing step is saved around DeleteFile, so the caller sees that error
  // and not the deletion's.
  const DWORD error = plat::GetLastError();
  fs::DeleteFile(temp);
  plat::SetLastError(error);
  return outcome;
}

}  // namespace received_catalog
