// The transfer redirects of the settings managers.
//
// The streamed readers fill every field in order and give zeros once the data
// ends, so a truncated manager would come up with a zero screen size, no input
// axes or no quality levels. A settings manager therefore keeps every stored
// value it had (its defaults, when it was just made) when its data ends early;
// the serialized file reports the size mismatch. The manager names the values
// as a StoredFields value with GetStoredFields and SetStoredFields.
//
// Include in the manager's .cpp after its templated Transfer, in place of
// ObjectSerializeImplementation.h's macro.
#pragma once

#include <utility>

#include "Runtime/Objects/ObjectSerializeImplementation.h"

template<class Manager, bool kSwap>
void ReadSettingsManagerKeepingValuesWhenTruncated(Manager& manager, StreamedBinaryRead<kSwap>& transfer)
{
    typename Manager::StoredFields saved = manager.GetStoredFields();
    manager.Transfer(transfer);
    if (transfer.GetCachedReader().IsOutOfBounds())
        manager.SetStoredFields(std::move(saved));
}

#define VEZOD_IMPLEMENT_SETTINGS_MANAGER_SERIALIZE(ClassName)                     \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) \
    {                                                                            \
        ReadSettingsManagerKeepingValuesWhenTruncated(*this, transfer);          \
    }                                                                            \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer)  \
    {                                                                            \
        ReadSettingsManagerKeepingValuesWhenTruncated(*this, transfer);          \
    }                                                                            \
    VEZOD_IMPLEMENT_OBJECT_SERIALIZE_EXCEPT_STREAMED_READS(ClassName)
