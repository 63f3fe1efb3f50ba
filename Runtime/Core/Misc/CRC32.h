// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value and final
// complement 0xFFFFFFFF). A checksum over several pieces is CRCBegin, CRCFeed for each
// piece in order, then CRCDone.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint32_t CRCBegin() { return 0xFFFFFFFFu; }
uint32_t CRCFeed(uint32_t crc, const void* bytes, size_t length);
inline uint32_t CRCDone(uint32_t crc) { return ~crc; }
