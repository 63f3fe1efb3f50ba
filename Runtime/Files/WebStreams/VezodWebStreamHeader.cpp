/*
 * Decodes a web stream's header from whatever bytes have arrived so far, and holds the writers for
 * the same encoding. Each parse starts again at the first byte, so no position is kept between
 * calls and the caller passes everything received from the beginning. The readers move one shared
 * cursor through the fields in stored order, and a field that is cut short ends the parse as
 * needs-more.
 */
#include "Runtime/Files/WebStreams/VezodWebStreamHeader.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
const char* const kSignatureCompressed = "VezodWeb";
const char* const kSignatureRaw = "VezodRaw";
const uint32_t kFirstUnsupportedStreamVersion = 4;
}

namespace VezodWebStream_Static
{
bool ReadString(const uint8_t*& cursor, const uint8_t* end, std::string& text)
{
    if (cursor >= end)
        return false;
    // The search stops at end, so a text whose zero byte has not arrived yet is reported as
    // missing, not read past the buffer.
    const uint8_t* zero = static_cast<const uint8_t*>(memchr(cursor, 0, size_t(end - cursor)));
    if (zero == nullptr)
        return false;
    text.assign(reinterpret_cast<const char*>(cursor), size_t(zero - cursor));
    cursor = zero + 1;
    return true;
}

bool ReadBigEndian(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (end - cursor < 4)
        return false;
    // Each byte is widened before its shift, as a plain uint8_t would become a signed int: 00 00
    // 01 02 gives 258.
    value = (uint32_t(cursor[0]) << 24) | (uint32_t(cursor[1]) << 16) | (uint32_t(cursor[2]) << 8) | uint32_t(cursor[3]);
    cursor += 4;
    return true;
}

void WriteBigEndian(dynamic_array<uint8_t>& bytes, uint32_t value)
{
    // The counter is signed so that it can reach -8 and end the loop after the lowest byte.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(value >> shift));
}

void WriteString(dynamic_array<uint8_t>& bytes, const std::string& text)
{
    size_t at = bytes.size();
    bytes.resize_uninitialized(at + text.size() + 1);
    // Copies the terminating zero along with the text; ReadString needs it to find the end.
    memcpy(bytes.data() + at, text.c_str(), text.size() + 1);
}
}  // namespace VezodWebStream_Static

int ParseStreamHeader(VezodWebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    using namespace VezodWebStream_Static;
    if (begin == nullptr || end < begin)
        return kStreamHeaderNeedsMoreBytes;
    // Bytes that cannot become a signature are final at once: a download of something
    // else is then not scanned for a zero byte again with every piece that arrives.
    const size_t signatureLength = strlen(kSignatureRaw) + 1;
    // Both signatures take 9 bytes with their zero byte. With 5 bytes, "Vezod" still matches both
    // and parsing goes on to needs-more, while "VezodX" is refused at the sixth.
    const size_t present = size_t(end - begin) < signatureLength ? size_t(end - begin) : signatureLength;
    if (memcmp(begin, kSignatureCompressed, present) != 0 && memcmp(begin, kSignatureRaw, present) != 0)
        return kStreamHeaderInvalid;
    const uint8_t* cursor = begin;
    std::string signature;
    if (!ReadString(cursor, end, signature))
        return kStreamHeaderNeedsMoreBytes;
    if (signature != kSignatureCompressed && signature != kSignatureRaw)
        return kStreamHeaderInvalid;
    header.compressed = signature == kSignatureCompressed;

    // Fields go straight into header, so after needs-more it may be partly filled; valid is set
    // only at the very end.
    if (!ReadBigEndian(cursor, end, header.streamVersion))
        return kStreamHeaderNeedsMoreBytes;
    if (header.streamVersion >= kFirstUnsupportedStreamVersion)
    {
        ErrorString(Format("Invalid Vezod Web File (stream version %u is not supported for streamed downloads).", header.streamVersion).c_str());
        return kStreamHeaderInvalid;
    }
    if (!ReadString(cursor, end, header.engineVersion) || !ReadString(cursor, end, header.engineRevision))
        return kStreamHeaderNeedsMoreBytes;
    if (!ReadBigEndian(cursor, end, header.reserved) || !ReadBigEndian(cursor, end, header.headerSize))
        return kStreamHeaderNeedsMoreBytes;
    // headerSize counts from begin, not from the cursor.
    if (header.headerSize > uint64_t(end - begin))
        return kStreamHeaderNeedsMoreBytes;

    uint32_t levelCount = 0;
    if (!ReadBigEndian(cursor, end, header.levelsNeeded) || !ReadBigEndian(cursor, end, levelCount))
        return kStreamHeaderNeedsMoreBytes;
    if (header.levelsNeeded > levelCount)
        return kStreamHeaderInvalid;
    // The count is only believed as far as its entries are there: nothing is
    // allocated for entries that have not arrived.
    if (uint64_t(levelCount) * 8 > uint64_t(end - cursor))
        return kStreamHeaderNeedsMoreBytes;
    header.levels.assign(levelCount, std::make_pair(0u, 0u));
    // The results can be ignored: the check above found 8 bytes for each level, computed in 64
    // bits so that a huge count cannot wrap.
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        ReadBigEndian(cursor, end, header.levels[i].first);
        ReadBigEndian(cursor, end, header.levels[i].second);
    }

    header.completeFileSize = 0;
    if (header.streamVersion >= 2)
    {
        if (!ReadBigEndian(cursor, end, header.completeFileSize))
            return kStreamHeaderNeedsMoreBytes;
        // From version 3 on, four more bytes must be present, but their value is not read.
        if (header.streamVersion >= 3 && end - cursor < 4)
            return kStreamHeaderNeedsMoreBytes;
    }
    header.valid = true;
    return kStreamHeaderParsed;
}
