// What every transfer kind carries: the run's flags and a user-data pointer.
//
// A class's one templated Transfer runs with every kind, so class code asks the
// kind what it does (IsReading, IsWriting, ...) rather than knowing it. The
// version queries here answer for the current layout; the streamed kinds run
// only on data whose stored layout is the current one, and the tolerant reader
// answers them from the stored data instead.
#pragma once

#include <cstdint>

#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

// The platform a run writes for: target platform and sub-target.
struct BuildTargetSelection
{
    int32_t platform = 0;
    int32_t subTarget = 0;
};

class TransferBase
{
public:
    TransferBase() : m_Flags(kNoTransferInstructionFlags), m_UserData(nullptr) {}

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    // References are stored as file identifiers rather than instance IDs.
    bool NeedsInstanceIDRemapping() const { return HasFlag(m_Flags, kTransferFileReferences); }

    // Whether the field just transferred was in the data. The streamed kinds read
    // every field; the tolerant reader answers for itself.
    static constexpr bool DidReadLastProperty() { return true; }

    // Adds flags to the type-tree node of the field being transferred; only the
    // kind that builds type trees records them (a value type's own transfer marks
    // its node this way).
    void AddCurrentNodeMetaFlag(TransferMetaFlags) {}

    void SetVersion(int) {}
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return true; }

protected:
    TransferInstructionFlags m_Flags;
    void* m_UserData;
};
