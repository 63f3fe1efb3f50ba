/*
 * Keeps the table of 32 named areas and their costs, gives it defaults, and loads and saves it as
 * a list. A cost change is stored in the table first and then handed to the navigation manager, if
 * there is one, so that running agents pick it up. Lookups go from index to cost or from name to
 * index, and a separate helper compares bake parameters.
 */
#include "Runtime/AI/NavMeshAreas.h"

#include "Runtime/AI/NavMeshManager.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(NavMeshAreas, kObjectClassFlagsNone)

void RegisterClass_NavMeshAreas()
{
    RegisterInitializeClassCallback(kNavMeshAreasClassID, &NavMeshAreas::RegisterClass, nullptr, nullptr, nullptr);
}

namespace
{
const TransferMetaFlags kAreaListFlags = static_cast<TransferMetaFlags>(0x800);

// Overload resolution picks the non-template version for SafeBinaryRead, which asks the reader
// about the last property; other transfer types get the template and count as stored.
template<class TransferFunction>
bool WasFieldStored(TransferFunction&) { return true; }
bool WasFieldStored(SafeBinaryRead& transfer) { return transfer.DidReadLastProperty(); }
}  // namespace

NavMeshAreas::NavMeshAreas(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

NavMeshAreas::~NavMeshAreas() = default;

void NavMeshAreas::Reset()
{
    Super::Reset();
    m_Areas[0].name = "Walkable";
    m_Areas[1].name = "Not Walkable";
    m_Areas[2].name = "Jump";
    // Area 2 costs twice as much as the others, which all go back to 1.
    for (int i = 0; i < kAreaCount; ++i)
        m_Areas[i].cost = i == 2 ? 2.0f : 1.0f;
}

void NavMeshAreas::RenameObsoleteDefault()
{
    if (m_Areas[0].name == "Default")
        m_Areas[0].name = "Walkable";
}

template<class TransferFunction>
void NavMeshAreas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The fixed array travels as a vector, so writing emits all 32 entries while reading may
    // change the vector's length.
    std::vector<NavMeshAreaData> areas(m_Areas, m_Areas + kAreaCount);
    transfer.Transfer(areas, "areas", kAreaListFlags);
    // A shorter stored list leaves the remaining areas as they were.
    if (transfer.IsReading() && WasFieldStored(transfer))
    {
        // Both bounds are needed: a list of 3 sets areas 0 to 2, and one of 40 drops its last 8
        // entries.
        for (size_t i = 0; i < areas.size() && i < static_cast<size_t>(kAreaCount); ++i)
            m_Areas[i] = areas[i];
    }
    RenameObsoleteDefault();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(NavMeshAreas)

void NavMeshAreas::SetAreaCost(unsigned int area, float cost)
{
    // The unsigned index lets one comparison catch negatives too: -1 arrives as 4294967295.
    if (area >= static_cast<unsigned int>(kAreaCount))
    {
        DebugStringToFile("Index out of bounds", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    m_Areas[area].cost = cost;
    // Every crowd agent's filter takes the new cost, its own included.
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->UpdateAllNavMeshAgentCosts(static_cast<int>(area), cost);
}

float NavMeshAreas::GetAreaCost(unsigned int area) const
{
    if (area >= static_cast<unsigned int>(kAreaCount))
    {
        DebugStringToFile("Index out of bounds", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return 0.0f;
    }
    return m_Areas[area].cost;
}

int NavMeshAreas::GetAreaFromName(const std::string& name) const
{
    for (int i = 0; i < kAreaCount; ++i)
    {
        if (m_Areas[i].name == name)
            return i;
    }
    // Checked only after the search fails, so an area really named "Default" wins over the alias
    // for area 0.
    if (name == "Default")
    {
        DebugStringToFile("The area name 'Default' is obsolete, please use 'Walkable' instead.", 0, __FILE__, __LINE__, kWarning,
                          GetInstanceID());
        return 0;
    }
    return -1;
}

// Unnamed areas are skipped, so a position in the result is not an area index: with only areas 0,
// 1, 2 and 5 named, area 5 comes out at position 3.
std::vector<std::string> NavMeshAreas::GetAreaNames() const
{
    std::vector<std::string> names;
    for (const NavMeshAreaData& area : m_Areas)
    {
        if (!area.name.empty())
            names.push_back(area.name);
    }
    return names;
}

NavMeshAreas* GetNavMeshAreas()
{
    return GetManagerOfClassFromContext<NavMeshAreas>(ManagerContext::kNavMeshAreas);
}

bool CompareNavMeshParams(const NavMeshParams& a, const NavMeshParams& b)
{
    // The tolerance is absolute, not relative to size, and a NaN in any of the four differences
    // makes the result false.
    return std::fabs(a.tileSize - b.tileSize) <= 0.00001f && std::fabs(a.walkableHeight - b.walkableHeight) <= 0.00001f &&
           std::fabs(a.walkableRadius - b.walkableRadius) <= 0.00001f && std::fabs(a.walkableClimb - b.walkableClimb) <= 0.00001f;
}
