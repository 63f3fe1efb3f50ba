/*
 * Makes, owns and writes the global managers of a data file. The constructor creates the four
 * settings managers, then walks the context slots for the rest, which it keeps in two parallel
 * vectors of objects and slots. Other and LeaveOut search those vectors by slot, and AddTo numbers
 * the managers by position. LeaveOut therefore has to be called before AddTo, and it ends the life
 * of a pointer that Other gave for that slot.
 */
#include "Tools/DataFolderBuilder/GlobalManagersWriter.h"

#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
Object* MakeManager(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return object;
}

// The cast is unchecked: it relies on T::kClassID naming the class T itself.
template<class T>
T* MakeManager()
{
    return static_cast<T*>(MakeManager(T::kClassID));
}

void Destroy(Object* object)
{
    if (object != nullptr)
        DestroySingleObject(object);
}

// Written first, in this order, by the settings part of the set; the script
// managers are written by the script manager set.
bool IsWrittenApart(int slot)
{
    // Slots named here are skipped by the constructor's loop; without that, the settings managers
    // would be made and written a second time.
    switch (slot)
    {
        case ManagerContext::kPlayerSettings:
        case ManagerContext::kInputManager:
        case ManagerContext::kBuildSettings:
        case ManagerContext::kQualitySettings:
        case ManagerContext::kMonoManager:
        case ManagerContext::kRuntimeInitializeOnLoadManager:
            return true;
        default:
            return false;
    }
}
}  // namespace

GlobalManagerSet::GlobalManagerSet()
    : m_Player(MakeManager<PlayerSettings>()),
      m_Input(MakeManager<InputManager>()),
      m_Build(MakeManager<BuildSettings>()),
      m_Quality(MakeManager<QualitySettings>())
{
    // The player loads every global slot whose class it has and makes one from
    // code for each the file lacks (saying so): the file holds them all.
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        if (IsWrittenApart(slot))
            continue;
        int classID = Object::StringToClassID(ManagerContext::GetSlotClassName(slot));
        // A slot is passed over when its class name is unknown (-1) or its class cannot be
        // produced.
        if (classID == -1 || !Object::IsClassIDProducible(classID))
            continue;
        Object* manager = MakeManager(classID);
        if (manager == nullptr)
            continue;
        // Both vectors grow and shrink together: m_OtherSlots[i] is the slot of m_Others[i].
        m_Others.push_back(manager);
        m_OtherSlots.push_back(slot);
        // m_Time is a second pointer to an object that m_Others owns, so the destructor does not
        // destroy it separately.
        if (classID == kTimeManagerClassID)
            m_Time = static_cast<TimeManager*>(manager);
    }
}

GlobalManagerSet::~GlobalManagerSet()
{
    Destroy(m_Player);
    Destroy(m_Input);
    Destroy(m_Build);
    Destroy(m_Quality);
    for (Object* manager : m_Others)
        Destroy(manager);
}

// Does nothing for a slot the set does not hold, which includes the slots of the four settings
// managers.
void GlobalManagerSet::LeaveOut(int slot)
{
    for (size_t i = 0; i < m_OtherSlots.size(); ++i)
    {
        if (m_OtherSlots[i] != slot)
            continue;
        // Cleared before the object is destroyed, so that Time() answers null and not a dangling
        // pointer.
        if (m_Others[i] == m_Time)
            m_Time = nullptr;
        Destroy(m_Others[i]);
        m_Others.erase(m_Others.begin() + static_cast<std::ptrdiff_t>(i));
        m_OtherSlots.erase(m_OtherSlots.begin() + static_cast<std::ptrdiff_t>(i));
        // A slot is held at most once, so the search can stop; going on would also skip an element
        // after the erase.
        return;
    }
}

int GlobalManagerSet::GetCount() const
{
    return 4 + static_cast<int>(m_Others.size());
}

int64_t GlobalManagerSet::AddTo(SerializedFileWriter& writer, int64_t firstLocalIdentifier, TransferInstructionFlags flags)
{
    int64_t identifier = firstLocalIdentifier;
    std::vector<Object*> all = {m_Player, m_Input, m_Build, m_Quality};
    all.insert(all.end(), m_Others.begin(), m_Others.end());
    // The identifier moves on even past a null manager, so the later ones keep their positions.
    // Starting at 1 with 10 other managers, the settings take 1 to 4, the others 5 to 14, and the
    // answer is 15, which is the first identifier plus GetCount().
    for (Object* manager : all)
    {
        if (manager != nullptr)
            writer.AddObject(*manager, identifier, flags);
        ++identifier;
    }
    return identifier;
}

// The four settings managers are not searched, so their slots give null. The set still owns the
// object it returns.
Object* GlobalManagerSet::Other(int slot)
{
    for (size_t i = 0; i < m_OtherSlots.size(); ++i)
        if (m_OtherSlots[i] == slot)
            return m_Others[i];
    return nullptr;
}
