/*
 * Answers a text that already parses as an IPv4 address without asking the resolver; other names
 * go to getaddrinfo, and its list is walked for the first entry that converts to dotted text.
 */
#include "External/RakNet/SocketLayer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace RakNet
{
std::string SocketLayer::DomainNameToIP(const char* domainName)
{
    // The longest host name DNS can carry; anything longer is no host name.
    if (domainName == nullptr || domainName[0] == '\0' || std::strlen(domainName) > 253)
        return std::string();
    in_addr parsed {};
    char text[INET_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, domainName, &parsed) == 1)
        return inet_ntop(AF_INET, &parsed, text, sizeof(text)) != nullptr ? std::string(text) : std::string();
    addrinfo hints {};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(domainName, nullptr, &hints, &found) != 0 || found == nullptr)
        return std::string();
    std::string result;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next)
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr &&
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, text, sizeof(text)) != nullptr)
        {
            result = text;
            break;
        }
    // The loop leaves by break, not return, so the list is freed whether or not an address was
    // found.
    freeaddrinfo(found);
    return result;
}
}  // namespace RakNet
