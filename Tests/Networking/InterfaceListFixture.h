// A hand-built interface list that replaces the system's while a test runs.
#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "Runtime/Networking/Sockets/Sockets.h"

// Replaces the system's network interface list for as long as a ScopedInterfaceList lives, so
// address code can be tested against chosen interfaces. The constructor links one ifaddrs node per
// entry and then installs the static Get and Free as the list's source; the destructor takes them
// out again. Both reach the fixture through s_Current, so only one instance may live at a time.
struct FakeInterface
{
    const char* name;
    unsigned flags;
    const char* address;  // null: no address
    const char* netmask;  // null: no mask
    int family = AF_INET;
};

class ScopedInterfaceList
{
public:
    explicit ScopedInterfaceList(std::initializer_list<FakeInterface> interfaces, bool fail = false)
    {
        s_Current = this;
        m_Fail = fail;
        ifaddrs* previous = nullptr;
        for (const FakeInterface& fake : interfaces)
        {
            m_Entries.emplace_back();
            ifaddrs& entry = m_Entries.back();
            entry = ifaddrs {};
            entry.ifa_name = const_cast<char*>(fake.name);
            entry.ifa_flags = fake.flags;
            entry.ifa_addr = MakeAddress(fake.address, fake.family);
            entry.ifa_netmask = MakeAddress(fake.netmask, fake.family);
            // The reset above left this node's ifa_next null, so the last node ends the list.
            if (previous != nullptr)
                previous->ifa_next = &entry;
            previous = &entry;
        }
        SetInterfaceListSource(&Get, &Free);
    }
    ~ScopedInterfaceList()
    {
        SetInterfaceListSource(nullptr, nullptr);
        s_Current = nullptr;
    }
    int FreeCount() const { return m_FreeCount; }

private:
    sockaddr* MakeAddress(const char* text, int family)
    {
        if (text == nullptr)
            return nullptr;
        m_Addresses.emplace_back();
        sockaddr_storage& storage = m_Addresses.back();
        storage = sockaddr_storage {};
        if (family == AF_INET6)
        {
            sockaddr_in6& v6 = reinterpret_cast<sockaddr_in6&>(storage);
            v6.sin6_family = AF_INET6;
            inet_pton(AF_INET6, text, &v6.sin6_addr);
        }
        else
        {
            sockaddr_in& v4 = reinterpret_cast<sockaddr_in&>(storage);
            v4.sin_family = AF_INET;
            inet_pton(AF_INET, text, &v4.sin_addr);
        }
        return reinterpret_cast<sockaddr*>(&storage);
    }
    static int Get(ifaddrs** list)
    {
        if (s_Current->m_Fail)
        {
            // Fails as getifaddrs does: -1 with the reason in errno, and the caller's list pointer
            // left untouched.
            errno = EACCES;
            return -1;
        }
        *list = s_Current->m_Entries.empty() ? nullptr : &s_Current->m_Entries.front();
        return 0;
    }
    // Releases nothing, since the deques own the nodes. It only counts, so a test can check the
    // list was given back.
    static void Free(ifaddrs*) { ++s_Current->m_FreeCount; }

    static inline ScopedInterfaceList* s_Current = nullptr;
    // Deques, because growing one at its end leaves existing elements in place: ifa_next and
    // ifa_addr point into them.
    std::deque<ifaddrs> m_Entries;
    std::deque<sockaddr_storage> m_Addresses;
    bool m_Fail = false;
    int m_FreeCount = 0;
};

constexpr unsigned kUp = IFF_UP;
