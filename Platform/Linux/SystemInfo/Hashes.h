// Message digests through the system's libcrypto.
#pragma once

#include <cstddef>

// 16 bytes into output; always true.
bool ComputeMD5Hash(const void* data, size_t length, unsigned char* output);
// 20 bytes into output; always true.
bool ComputeSHA1Hash(const void* data, size_t length, unsigned char* output);
