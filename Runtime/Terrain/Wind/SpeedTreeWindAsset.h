// The tree wind asset (class 228): the wind settings of one tree model, held
// as one wind object. Loading it registers that wind with the tree wind
// manager as a global wind; its trees and tree renderers hand the asset to
// the manager, which finds the wind by its address.
#pragma once

#include "External/SpeedTreeWind/SpeedTreeWind.h"
#include "Runtime/Objects/NamedObject.h"

// What each consumer of a tree wind keeps: the manager time it last advanced
// at, then the ten accumulated oscillation times.
struct SpeedTreeWindTimes
{
    float m_Times[1 + SpeedTreeWind::kOscillationChannels] = {};

    float& LastAdvance() { return m_Times[0]; }
    float* Oscillations() { return m_Times + 1; }
    const float* Oscillations() const { return m_Times + 1; }
};

class SpeedTreeWindAsset : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(SpeedTreeWindAsset, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    SpeedTreeWindAsset(MemLabelId label, ObjectCreationMode mode);
    ~SpeedTreeWindAsset() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    SpeedTreeWind& GetWind() { return m_Wind; }
    const SpeedTreeWind& GetWind() const { return m_Wind; }

protected:
    void ThreadedCleanup() {}

private:
    SpeedTreeWind m_Wind;
};
