// The tree component (class 193): carried by a tree placed as an ordinary game
// object. Just before its renderer is drawn it fills the renderer's property
// block with wind: the tree wind of its wind asset when the first material
// asks for wind, else the scene's summed wind-zone force as "_Wind" in the
// tree's own space. The mesh renderers of one LOD group that share a wind
// asset advance that wind once per frame time through the first of them (the
// leader) and copy its block.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"

class MonoBehaviour;
struct SpeedTreeLocalWind;

class Tree : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(Tree, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    Tree(MemLabelId label, ObjectCreationMode mode);
    ~Tree() override;

    static void InitializeClass();
    static void CleanupClass() {}

    uint32_t CalculateSupportedMessages() override;
    void WillDestroyComponent() override;

    void OnWillRenderObject();
    // The tree wind path; true when the renderer ends up with wind enabled.
    bool ComputeSpeedTreeWindProperties(SpeedTreeWindAsset& asset);

    PPtr<SpeedTreeWindAsset> GetSpeedTreeWindAsset() const { return m_SpeedTreeWindAsset; }
    void SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset> asset) { m_SpeedTreeWindAsset = asset; }

    // The scripts' "data" property: there is no tree data here, so it always reads null.
    void SetTreeData(MonoBehaviour*) {}
    MonoBehaviour* GetTreeData() const { return nullptr; }

    float GetLastWindTime() const { return m_LastWindTime; }
    const SpeedTreeWindTimes& GetWindTimes() const { return m_WindTimes; }
    SpeedTreeLocalWind* GetLocalWind() const { return m_LocalWind; }

protected:
    void ThreadedCleanup() {}

private:
    PPtr<SpeedTreeWindAsset> m_SpeedTreeWindAsset;
    float m_LastWindTime;
    SpeedTreeLocalWind* m_LocalWind;
    SpeedTreeWindTimes m_WindTimes;
};
