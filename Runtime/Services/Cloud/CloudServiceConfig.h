// What a script configures for a cloud service's dispatcher.
#pragma once

#include <string>
#include <vector>

namespace VezodEngine
{
namespace CloudWebService
{
struct CloudServiceConfig
{
    int maxNumberOfEventInGroup = 1;
    std::string headerKey = "header";
    std::string eventsKey = "events";
    std::string url;
    // Seconds; after the n-th failure in a row the entry min(n, last) is waited.
    std::vector<int> networkRetryDelays;
};
}  // namespace CloudWebService
}  // namespace VezodEngine

using VezodEngine::CloudWebService::CloudServiceConfig;
