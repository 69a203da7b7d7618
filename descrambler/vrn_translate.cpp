// Descrambler of catalog blobs: the only symbol libVrnTrans.so exports.
#include "descrambler/vrn_translate.h"

#include <cstring>

extern "C" void* VrnTranslate(const unsigned char key[16], void* data, uint32_t size,
                              uint32_t* payloadSize, uint32_t* codePage) {
  if (key == nullptr || data == nullptr || payloadSize == nullptr || codePage == nullptr) return nullptr;
  // The key is checked before any byte of data is read, so a wrong key leaves the block as it was.
  if (std::memcmp(key, vrn::kKeyCheck, sizeof vrn::kKeyCheck) != 0) return nullptr;
  if (size < VRN_BLOB_HEAD_SIZE) return nullptr;
  auto* bytes = static_cast<unsigned char*>(data);
  if (std::memcmp(bytes, vrn::kBlobHeader, sizeof vrn::kBlobHeader) != 0) return nullptr;

  const unsigned char* blobKey = bytes + 16;
  *codePage = static_cast<uint32_t>(bytes[32]) | static_cast<uint32_t>(bytes[33]) << 8 |
              static_cast<uint32_t>(bytes[34]) << 16 | static_cast<uint32_t>(bytes[35]) << 24;
  // Here size is at least 36, so this cannot wrap; a block of exactly 36 bytes gives an empty
  // payload and still returns data + 36.
  const uint32_t count = size - VRN_BLOB_HEAD_SIZE;
  *payloadSize = count;

  unsigned char* payload = bytes + VRN_BLOB_HEAD_SIZE;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned s = payload[i];
    // This undoes the stored form: adding 255 - i%256 subtracts i + 1 modulo 256, then the XOR
    // removes the key. For i = 0 and s = 5: (5 + 255) % 256 = 4, then 4 XOR blobKey[0].
    payload[i] = static_cast<unsigned char>(((s + 255u - (i % 256u)) % 256u) ^ blobKey[i % 16u]);
  }
  return payload;
}
