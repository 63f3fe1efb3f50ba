// Name resolution for the peer layer's callers.
#pragma once

#include <string>

namespace RakNet
{
class SocketLayer
{
public:
    // The dotted IPv4 text of a host name's first IPv4 address (a dotted text is
    // its own answer); empty when the name has none or is not a host name. May
    // block on the system's resolver.
    static std::string DomainNameToIP(const char* domainName);
};
}  // namespace RakNet
