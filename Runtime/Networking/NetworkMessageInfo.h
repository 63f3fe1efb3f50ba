// What a script receives with a state message or a remote procedure call: the
// sender's time stamp in seconds (-1 when the message carried none), the
// sender's player ID and the view the message is for. The layout is the
// managed NetworkMessageInfo's (a double, a NetworkPlayer, a NetworkViewID).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Networking/NetworkViewID.h"

struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};
static_assert(sizeof(NetworkMessageInfo) == 24 && offsetof(NetworkMessageInfo, sender) == 8 && offsetof(NetworkMessageInfo, viewID) == 12,
              "the managed NetworkMessageInfo's layout");
