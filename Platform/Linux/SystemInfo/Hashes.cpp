#include "Platform/Linux/SystemInfo/Hashes.h"

#include <openssl/evp.h>

namespace
{
// The one-shot digest of libcrypto 3 (the MD5 and SHA1 shortcuts are deprecated).
void Digest(const EVP_MD* type, const void* data, size_t length, unsigned char* output)
{
    unsigned int size = 0;
    EVP_Digest(data, length, output, &size, type, nullptr);
}
}

bool ComputeMD5Hash(const void* data, size_t length, unsigned char* output)
{
    Digest(EVP_md5(), data, length, output);
    return true;
}

bool ComputeSHA1Hash(const void* data, size_t length, unsigned char* output)
{
    Digest(EVP_sha1(), data, length, output);
    return true;
}
