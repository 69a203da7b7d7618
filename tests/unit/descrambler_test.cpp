/*
 * Checks that VrnTranslate undoes what Scramble builds, which is a 36-byte head (16-byte header,
 * 16-byte blob key, little-endian code page) followed by the scrambled payload. An accepted block
 * is decoded in place, and the call returns a pointer 36 bytes in along with the payload size and
 * code page. A refused block gets null back, and both the block and the two outputs are left
 * untouched. The last test reads the library's exported symbols with nm.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "descrambler/vrn_translate.h"

namespace {
using Bytes = std::vector<unsigned char>;

const unsigned char kBlobKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                    0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Builds a blob the way the servers do: header, blob key, code page, then each payload byte
// stored as ((p XOR key[i % 16]) + i + 1) mod 256.
Bytes Scramble(const Bytes& plain, uint32_t codePage, const unsigned char (&blobKey)[16] = kBlobKey) {
  // 36 is the head: 16 header bytes, 16 blob-key bytes and 4 code-page bytes, with the payload
  // after them.
  Bytes blob(36 + plain.size());
  std::memcpy(blob.data(), vrn::kBlobHeader, 16);
  std::memcpy(blob.data() + 16, blobKey, 16);
  // Lowest byte first, so 932 (0x3A4) is stored as A4 03 00 00.
  for (int b = 0; b < 4; ++b) blob[32 + b] = static_cast<unsigned char>(codePage >> (8 * b));
  // Payload byte 0 uses key byte 0 and offset 1, and byte 16 uses key byte 0 again with offset 17.
  for (size_t i = 0; i < plain.size(); ++i)
    blob[36 + i] = static_cast<unsigned char>(((plain[i] ^ blobKey[i % 16]) + i + 1) % 256);
  return blob;
}

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Result {
  void* ptr;
  uint32_t payloadSize;
  uint32_t codePage;
};

Result Translate(Bytes& block, const unsigned char* key = vrn::kKeyCheck) {
  // The outputs start at a marker value so the refusal tests can see that VrnTranslate wrote
  // nothing to them.
  Result r{nullptr, 0xDEADBEEF, 0xDEADBEEF};
  r.ptr = VrnTranslate(key, block.data(), static_cast<uint32_t>(block.size()), &r.payloadSize, &r.codePage);
  return r;
}

TEST(Descrambler, RoundTripsTextScrambledWithAnyBlobKey) {
  const std::string text = "[Catalog]\r\nName=\x83\x65\x83\x58\x83\x67\r\nCount=3\r\n";
  const unsigned char otherKey[16] = {0xFF, 0, 0x80, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Both blob keys decode with the same kKeyCheck argument, so the payload key is read from the
  // block itself.
  for (const auto* key : {&kBlobKey, &otherKey}) {
    Bytes blob = Scramble(FromText(text), 932, *key);
    Result r = Translate(blob);
    ASSERT_EQ(r.ptr, blob.data() + 36);
    EXPECT_EQ(r.payloadSize, text.size());
    EXPECT_EQ(r.codePage, 932u);
    EXPECT_EQ(std::string(static_cast<char*>(r.ptr), r.payloadSize), text);
  }
}

TEST(Descrambler, LongPayloadWrapsOffsetAt256AndKeyEvery16) {
  Bytes plain(300);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 7 + 3);
  Bytes blob = Scramble(plain, 65001);
  // Byte 256 was stored with offset 257 mod 256 = 1 and key byte 0, like byte 0.
  EXPECT_EQ(blob[36 + 256], static_cast<unsigned char>((plain[256] ^ kBlobKey[0]) + 1));
  Result r = Translate(blob);
  ASSERT_EQ(r.ptr, blob.data() + 36);
  EXPECT_EQ(r.payloadSize, 300u);
  EXPECT_EQ(r.codePage, 65001u);
  // The payload is compared inside the blob itself, since translation overwrites it in place.
  EXPECT_EQ(Bytes(blob.begin() + 36, blob.end()), plain);
}

TEST(Descrambler, HeadOnlyBlockGivesEmptyPayload) {
  Bytes blob = Scramble({}, 0x12345678);
  ASSERT_EQ(blob.size(), 36u);
  const Bytes before = blob;
  Result r = Translate(blob);
  EXPECT_EQ(r.ptr, blob.data() + 36);
  EXPECT_EQ(r.payloadSize, 0u);
  EXPECT_EQ(r.codePage, 0x12345678u);
  EXPECT_EQ(blob, before);
}

TEST(Descrambler, RefusedBlocksAreLeftUnchanged) {
  const Bytes good = Scramble(FromText("a=b\r\n"), 932);
  std::array<unsigned char, 16> wrongKey;
  std::memcpy(wrongKey.data(), vrn::kKeyCheck, 16);
  wrongKey[9] ^= 0x01;
  Bytes foreignHeader = good;
  // Flipping one bit of the last header byte makes the header foreign while every other byte stays
  // as Scramble wrote it.
  foreignHeader[15] ^= 0x80;

  struct Case {
    const char* name;
    Bytes block;
    const unsigned char* key;
  } cases[] = {
      {"33 bytes", Bytes(good.begin(), good.begin() + 33), vrn::kKeyCheck},
      {"34 bytes", Bytes(good.begin(), good.begin() + 34), vrn::kKeyCheck},
      {"35 bytes", Bytes(good.begin(), good.begin() + 35), vrn::kKeyCheck},
      {"key differs in one byte", good, wrongKey.data()},
      {"foreign header", foreignHeader, vrn::kKeyCheck},
      {"plain INI text", FromText("[Catalog]\r\nName=server01\r\nPath=C:\\Data\r\n"), vrn::kKeyCheck},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes before = c.block;
    Result r = Translate(c.block, c.key);
    EXPECT_EQ(r.ptr, nullptr);
    EXPECT_EQ(r.payloadSize, 0xDEADBEEFu);
    EXPECT_EQ(r.codePage, 0xDEADBEEFu);
    EXPECT_EQ(c.block, before);
  }
}

TEST(Descrambler, NullPointersAreRefused) {
  Bytes blob = Scramble(FromText("x"), 932);
  const Bytes before = blob;
  uint32_t n = 0, cp = 0;
  const auto size = static_cast<uint32_t>(blob.size());
  // Each of the four pointer arguments is made null on its own, and none of the calls may change
  // the blob.
  EXPECT_EQ(VrnTranslate(nullptr, blob.data(), size, &n, &cp), nullptr);
  EXPECT_EQ(VrnTranslate(vrn::kKeyCheck, nullptr, size, &n, &cp), nullptr);
  EXPECT_EQ(VrnTranslate(vrn::kKeyCheck, blob.data(), size, nullptr, &cp), nullptr);
  EXPECT_EQ(VrnTranslate(vrn::kKeyCheck, blob.data(), size, &n, nullptr), nullptr);
  EXPECT_EQ(blob, before);
}

// The library shows nothing but the one function to its callers.
TEST(Descrambler, LibraryExportsOnlyVrnTranslate) {
  const std::string lib = std::string(VARNEL_BIN_DIR) + "/libVrnTrans.so";
  // nm -D --defined-only lists the dynamic symbols the library defines; stderr is merged so that a
  // failure's message is read as well.
  FILE* p = popen(("nm -D --defined-only '" + lib + "' 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> names;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    // The symbol name is the last space-separated field of each line.
    names.push_back(s.substr(s.rfind(' ') + 1));
  }
  // A failing nm gives a nonzero status, and its first output line, the error text, is shown.
  ASSERT_EQ(pclose(p), 0) << (names.empty() ? "" : names.front());
  EXPECT_EQ(names, std::vector<std::string>{VRN_TRANSLATE_EXPORT});
}
}  // namespace
