/*
 * Scrambles bytes by XOR with a key stream that depends only on the key and the position, so
 * encrypting and decrypting share one routine. The string functions add the scratch memory and the
 * hex conversion around it.
 */
#include "Runtime/Core/Strings/XORCrypt.h"

#include "Runtime/Core/Strings/StackOrTempBuffer.h"
#include "Runtime/Core/Strings/StringUtility.h"

bool XORCrypt(const void* key, size_t keyLength, const void* data, size_t length, void* out)
{
    if (keyLength == 0)
        return length == 0;
    const unsigned char* k = static_cast<const unsigned char*>(key);
    const unsigned char* in = static_cast<const unsigned char*>(data);
    unsigned char* o = static_cast<unsigned char*>(out);
    // The position is added to the key byte, so a repeated key does not repeat its stream: with
    // key bytes 41 42 (hex), index 2 uses 41 + 2 = 43, and data byte 61 becomes 22.
    for (size_t i = 0; i < length; ++i)
        o[i] = static_cast<unsigned char>(in[i] ^ ((k[i % keyLength] + i) & 0xFF));
    return true;
}

bool XOREncryptToHexString(const std::string& key, const std::string& plain, std::string& out)
{
    if (key.empty() && !plain.empty())
        return false;
    // For n bytes, n hold the scrambled data and 2n the hex text; the extra one keeps the request
    // above zero for empty text.
    StackOrTempBuffer scrambled(plain.size() * 3 + 1);
    if (!scrambled.Data())
        return false;
    // Bytes first, then their hex text behind them in the same scratch block.
    char* bytes = scrambled.Data();
    char* hex = bytes + plain.size();
    XORCrypt(key.data(), key.size(), plain.data(), plain.size(), bytes);
    BytesToHexString(bytes, plain.size(), hex);
    out.assign(hex, 2 * plain.size());
    return true;
}

bool XORDecryptFromHexString(const std::string& key, const std::string& hex, std::string& out)
{
    out.clear();
    size_t count = hex.size() / 2;
    if (key.empty() && count != 0)
        return false;
    StackOrTempBuffer bytes(count + 1);
    if (!bytes.Data() || !HexStringToBytes(hex.data(), count, bytes.Data()))
        return false;
    XORCrypt(key.data(), key.size(), bytes.Data(), count, bytes.Data());
    out.assign(bytes.Data(), count);
    return true;
}
