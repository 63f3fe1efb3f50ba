// A small keyed XOR scrambler: out[i] = data[i] ^ ((key[i % keyLength] + i) % 256).
// It hides text from a casual look, nothing more. The key is always the caller's.
// Applying a transformation twice with the same key gives the data back.
#pragma once

#include <cstddef>
#include <string>

// in and out may be the same buffer. An empty key is refused (false, out untouched).
bool XORCrypt(const void* key, size_t keyLength, const void* data, size_t length, void* out);
// The scrambled bytes of plain as lower-case hex, two characters per byte.
bool XOREncryptToHexString(const std::string& key, const std::string& plain, std::string& out);
// Decodes hex pairs (an odd last character is ignored) and unscrambles them. A
// non-hex character or an empty key is refused (false, out cleared).
bool XORDecryptFromHexString(const std::string& key, const std::string& hex, std::string& out);
