// The ads module's internal-call callback: the ads runtime calls, then the
// settings' own calls.
#pragma once

void RegisterModuleICalls_VezodAds();
