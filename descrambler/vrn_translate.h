#ifndef VARNEL_DESCRAMBLER_VRN_TRANSLATE_H
#define VARNEL_DESCRAMBLER_VRN_TRANSLATE_H
/* The descrambler of catalog blobs (libVrnTrans.so) and what its callers need to bind it.
 *
 * Blob layout: 16-byte header constant, 16-byte blob key, code page (uint32 little-endian),
 * then the scrambled payload. Payload byte i (0-based) was stored as
 * ((plain XOR blobKey[i % 16]) + i + 1) mod 256. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VRN_BLOB_HEAD_SIZE 36u

/* Exported name of the function, as callers look it up with dlsym. */
#define VRN_TRANSLATE_EXPORT "VrnTranslate"

/* Checks that data[0..size) is a blob and, when it is, descrambles its payload in place.
 * key must equal the key-check constant. Returns data + 36 and writes payloadSize
 * (size - 36) and codePage; returns NULL with nothing written or changed for a wrong key,
 * a block shorter than 36 bytes, a foreign header or a null pointer. Keeps no state. */
__attribute__((visibility("default"))) void* VrnTranslate(const unsigned char key[16], void* data,
                                                          uint32_t size, uint32_t* payloadSize,
                                                          uint32_t* codePage);

typedef void* (*VrnTranslateFn)(const unsigned char key[16], void* data, uint32_t size,
                                uint32_t* payloadSize, uint32_t* codePage);

#ifdef __cplusplus
}  /* extern "C" */

namespace vrn {
/* The 16 bytes every blob of the system starts with. */
inline constexpr unsigned char kBlobHeader[16] = {0x56, 0x52, 0x4E, 0x42, 0x4C, 0x4F, 0x42, 0x1A,
                                                  0x9E, 0x3D, 0x71, 0xC4, 0x08, 0xB5, 0x62, 0xEF};
/* The key a caller must pass; the console library's default program key has the same value. */
inline constexpr unsigned char kKeyCheck[16] = {0xC6, 0x0F, 0x71, 0x48, 0x24, 0x97, 0x21, 0xFA,
                                                0x69, 0xEF, 0x3A, 0xFA, 0x03, 0x9E, 0x58, 0x6D};
}  // namespace vrn
#endif

#endif /* VARNEL_DESCRAMBLER_VRN_TRANSLATE_H */
