// Any datagram an ICMP socket can deliver, raw (with an IP header of any claimed
// length) or not: the reply check may not read past it, and an accepted reply must
// really hold an echo reply with our sequence where the check looked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Networking/PingReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 1)
        return 0;
    const bool raw = (input[0] & 1) != 0;
    // Copied so the sanitizer sees the datagram's exact end.
    std::vector<uint8_t> datagram(input + 1, input + size);
    if (!IsEchoReply(datagram.data(), datagram.size(), raw))
        return 0;
    const size_t offset = raw ? size_t(datagram[0] & 0x0F) * 4 : 0;
    if (offset + 8 > datagram.size() || datagram[offset] != 0 || datagram[offset + 6] != 0 || datagram[offset + 7] != 0)
        abort();
    return 0;
}
