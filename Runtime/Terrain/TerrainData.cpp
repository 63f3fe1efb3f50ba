/*
 * Ties the parts of a terrain asset together: reads and repairs their stored fields, wakes them in
 * a fixed order and cleans them up again. Users are kept as a sorted list of instance IDs, which
 * adding, removing and lookup search by bisection. A change is announced by walking a copy of that
 * list, turning IDs back into game objects and sending the ones still alive a message with the
 * change flags.
 */
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TerrainData, kObjectClassFlagsNone)

// Its class initialise and cleanup have nothing to do.
void RegisterClass_TerrainData()
{
    RegisterInitializeClassCallback(kTerrainDataClassID, &TerrainData::RegisterClass, nullptr, nullptr, nullptr);
}

// The databases only receive pointers or references to this object and to each other here. The
// detail database takes the tree database's address, so the tree member must be declared before
// it.
TerrainData::TerrainData(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SplatDatabase(this), m_TreeDatabase(*this), m_DetailDatabase(this, &m_TreeDatabase), m_Heightmap(this)
{
}

TerrainData::~TerrainData() = default;

template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The tree database has no line of its own, because its fields travel with the detail
    // database. The names are the stored keys; renaming one would lose that part of existing
    // assets.
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", static_cast<TransferMetaFlags>(1));
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", static_cast<TransferMetaFlags>(1));
    transfer.Transfer(m_Heightmap, "m_Heightmap", static_cast<TransferMetaFlags>(1));
    // Sizes and lengths are taken as stored; parts that disagree with
    // themselves are emptied here, before anything indexes them.
    if (transfer.IsReading())
    {
        m_Heightmap.CheckConsistencyAfterLoad();
        m_DetailDatabase.CheckPatchesAfterLoad();
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

void TerrainData::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The heightmap comes last, after the databases are ready and the users have been told to
    // rebuild.
    Super::AwakeFromLoad(mode);
    m_SplatDatabase.AwakeFromLoad(mode);
    m_DetailDatabase.AwakeFromLoad(mode);
    // Users flush once here and once below; both come from the asset's own
    // order of work and cost a rebuild of derived data only.
    m_TreeDatabase.RefreshPrototypes();
    NotifyUsers(kChangedRebuildAll);
    m_Heightmap.AwakeFromLoad();
}

void TerrainData::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_SplatDatabase.AwakeFromLoadThreaded();
    m_DetailDatabase.AwakeFromLoadThreaded();
}

void TerrainData::CheckConsistency()
{
    Super::CheckConsistency();
    m_TreeDatabase.ValidateTrees();
    m_DetailDatabase.ValidateDetails();
}

void TerrainData::MainThreadCleanup()
{
    // First, while every part is intact: a collider releases its shapes.
    NotifyUsers(kChangedDestroying);
    m_SplatDatabase.MainThreadCleanup();
    m_TreeDatabase.MainThreadCleanup();
    m_DetailDatabase.MainThreadCleanup();
    Super::MainThreadCleanup();
}

void TerrainData::AddUser(Vezod::GameObject* user)
{
    // A null user is filed under ID 0, which notifying skips.
    const int id = user != nullptr ? user->GetInstanceID() : 0;
    std::vector<int>::iterator at = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    // Keeps the list sorted and free of duplicates: with 12 and 40 stored, 30 goes in before 40,
    // and a second 30 changes nothing.
    if (at == m_Users.end() || *at != id)
        m_Users.insert(at, id);
}

void TerrainData::RemoveUser(Vezod::GameObject* user)
{
    const int id = user != nullptr ? user->GetInstanceID() : 0;
    std::vector<int>::iterator at = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    if (at != m_Users.end() && *at == id)
        m_Users.erase(at);
}

bool TerrainData::HasUser(Vezod::GameObject* user) const
{
    const int id = user != nullptr ? user->GetInstanceID() : 0;
    return std::binary_search(m_Users.begin(), m_Users.end(), id);
}

namespace
{
void SendTerrainChanged(Vezod::GameObject& user, int flags)
{
    MessageData data;
    data.SetInt(flags);
    user.SendMessageAny(kTerrainChanged, data);
}
}

void TerrainData::NotifyUsers(ChangedFlags flags)
{
    // A copy: a receiver may add or remove users while being told.
    const std::vector<int> users = m_Users;
    for (int id : users)
    {
        if (id == 0)
            continue;
        Vezod::GameObject* user = PPtr<Vezod::GameObject>(id);
        if (user != nullptr)
            SendTerrainChanged(*user, flags);
    }
}

// The tree index is ignored; users learn only that trees changed, as with
// NotifyUsers(kChangedTrees).
void TerrainData::NotifyUsersOnTreeUpdated(int)
{
    const std::vector<int> users = m_Users;
    for (int id : users)
    {
        if (id == 0)
            continue;
        Vezod::GameObject* user = PPtr<Vezod::GameObject>(id);
        if (user != nullptr)
            SendTerrainChanged(*user, kChangedTrees);
    }
}
