// The 32 navigation areas: their names and traversal costs. A polygon's or
// off-mesh connection's flags are 1 shifted left by its area, which area masks
// select. The costs are the defaults of every crowd agent's filter and of the
// manager's path calculations. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Runtime/AI/NavMeshDataStoredForm.h"
#include "Runtime/Objects/GameManager.h"

class NavMeshAreas : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(NavMeshAreas, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kAreaCount = 32;

    struct NavMeshAreaData
    {
        std::string name;
        float cost = 1.0f;

        static const char* GetTypeString() { return "NavMeshAreaData"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(name, "name");
            transfer.Transfer(cost, "cost");
        }
    };

    NavMeshAreas(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshAreas() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode) override {}
    void CheckConsistency() override {}

    // Costs are stored as given, negative and zero ones included; a search
    // never walks at a negative cost.
    void SetAreaCost(unsigned int area, float cost);
    float GetAreaCost(unsigned int area) const;
    int GetAreaFromName(const std::string& name) const;
    std::vector<std::string> GetAreaNames() const;
    const NavMeshAreaData& GetArea(int area) const { return m_Areas[area]; }

private:
    void RenameObsoleteDefault();

    NavMeshAreaData m_Areas[kAreaCount];
};

NavMeshAreas* GetNavMeshAreas();

// Whether data baked with `b` can be loaded beside data baked with `a`: the
// first four parameters equal within 0.00001 (the cell size is not compared).
bool CompareNavMeshParams(const NavMeshParams& a, const NavMeshParams& b);
