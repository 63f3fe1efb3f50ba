#include "Runtime/Objects/DelayedCallManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(DelayedCallManager, kObjectClassFlagsNone)

template<class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(DelayedCallManager)

void RegisterClass_DelayedCallManager()
{
    RegisterInitializeClassCallback(kDelayedCallManagerClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_DelayedCallManagerRegistration(kDelayedCallManagerClassID, RegisterClass_DelayedCallManager);

namespace
{
class ZeroTimeSource : public IDelayedCallTimeSource
{
public:
    double GetFixedTime() override { return 0.0; }
    double GetFrameTime() override { return 0.0; }
    double GetCurTime() override { return 0.0; }
    int GetFrameCount() override { return 0; }
};

ZeroTimeSource s_ZeroTimeSource;
IDelayedCallTimeSource* s_TimeSource = &s_ZeroTimeSource;

Object* LiveObject(PPtr<Object> object)
{
    // Only what is in memory: a call must never make its object load.
    return Object::IDToPointer(object.GetInstanceID());
}
}  // namespace

IDelayedCallTimeSource* GetDelayedCallTimeSource()
{
    return s_TimeSource;
}

void SetDelayedCallTimeSource(IDelayedCallTimeSource* source)
{
    s_TimeSource = source != nullptr ? source : &s_ZeroTimeSource;
}

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_CallObjects(), m_Cursors(kMemPoolAlloc), m_UpdateCounter(0),
      m_ClearingRecord(nullptr), m_ClearingRecordRemoved(false)
{
}

// The remaining records are freed with the set; nothing is called from a
// destructor, which may run on the batch-delete thread.
DelayedCallManager::~DelayedCallManager() {}

void DelayedCallManager::MainThreadCleanup()
{
    ClearAll();
    GlobalGameManager::MainThreadCleanup();
}

bool DelayedCallManager::CallDelayed(DelayedCall* call, PPtr<Object> object, float delay, void* userData,
                                     float repeatRate, CleanupUserData* cleanup, int mode)
{
    // A repeating call re-enters the set at time + rate while the pass runs until
    // no due record is left: a negative rate (not held back a frame by
    // kDelayedCallNextFrame) would be due again forever, and a NaN time breaks the
    // set's order.
    bool loops = repeatRate < 0.0f && (mode & kDelayedCallNextFrame) == 0;
    if (loops || std::isnan(delay) || std::isnan(repeatRate))
    {
        DebugStringToFile(Format("Delayed call refused: repeat rate %f with mode 0x%x and delay %f would never finish "
                                 "a pass.",
                                 repeatRate, mode, delay)
                              .c_str(),
                          0, __FILE__, __LINE__, kError, object.GetInstanceID());
        if (cleanup != nullptr)
            cleanup(userData);
        return false;
    }

    IDelayedCallTimeSource& clock = *s_TimeSource;
    double base = DBL_MAX;
    if (mode & kDelayedCallFixedStep)
        base = clock.GetFixedTime();
    if (mode & kDelayedCallFrame)
        base = std::min(base, clock.GetFrameTime());
    if ((mode & (kDelayedCallFixedStep | kDelayedCallFrame)) == 0)
        base = clock.GetCurTime();

    Callback record;
    record.time = base + static_cast<double>(delay);
    record.frame = (mode & kDelayedCallNextFrame) ? clock.GetFrameCount() + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = call;
    record.cleanup = cleanup;
    record.object = object;
    record.mode = mode;
    record.timeStamp = m_UpdateCounter;
    m_CallObjects.insert(record);
    return true;
}

bool DelayedCallManager::Matches(const Callback& record, PPtr<Object> object, DelayedCall* call,
                                 ShouldCancelCall* shouldCancel, void* cancelUserData) const
{
    if (record.object != object || record.call != call)
        return false;
    return shouldCancel == nullptr || shouldCancel(record.userData, cancelUserData);
}

class DelayedCallManager::ScopedCursor
{
public:
    explicit ScopedCursor(DelayedCallManager& manager) : m_Manager(manager), m_Index(manager.m_Cursors.size())
    {
        manager.m_Cursors.push_back(manager.m_CallObjects.end());
    }
    ~ScopedCursor() { m_Manager.m_Cursors.pop_back(); }
    ScopedCursor(const ScopedCursor&) = delete;
    ScopedCursor& operator=(const ScopedCursor&) = delete;

    // Indexed afresh each time: a nested walk may grow the array.
    iterator& Next() { return m_Manager.m_Cursors[m_Index]; }

private:
    DelayedCallManager& m_Manager;
    size_t m_Index;
};

void DelayedCallManager::Erase(iterator it)
{
    for (iterator& next : m_Cursors)
    {
        if (next == it)
            ++next;
    }
    if (&*it == m_ClearingRecord)
        m_ClearingRecordRemoved = true;
    m_CallObjects.erase(it);
}

void DelayedCallManager::Remove(iterator it)
{
    CleanupUserData* cleanup = it->cleanup;
    void* userData = it->userData;
    Erase(it);
    if (cleanup != nullptr)
        cleanup(userData);
}

template<class Predicate>
void DelayedCallManager::RemoveWhere(Predicate matches)
{
    // Every removal runs its clean-up, which may cancel further records (the
    // following one included): the walk's position is a cursor that each erase
    // moves past the erased record.
    ScopedCursor cursor(*this);
    for (iterator it = m_CallObjects.begin(); it != m_CallObjects.end(); it = cursor.Next())
    {
        cursor.Next() = std::next(it);
        if (matches(*it))
            Remove(it);
    }
}

void DelayedCallManager::CancelCallDelayed(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* shouldCancel,
                                           void* cancelUserData)
{
    RemoveWhere([&](const Callback& record) { return Matches(record, object, call, shouldCancel, cancelUserData); });
}

void DelayedCallManager::CancelCallDelayed2(PPtr<Object> object, DelayedCall* callA, DelayedCall* callB)
{
    RemoveWhere([&](const Callback& record) { return record.object == object && (record.call == callA || record.call == callB); });
}

void DelayedCallManager::CancelAllCallDelayed(PPtr<Object> object)
{
    // The clean-ups free what the calls own (a coroutine's reference and its
    // enumerator, an invoke's method name): erasing alone would leak it.
    RemoveWhere([&](const Callback& record) { return record.object == object; });
}

bool DelayedCallManager::HasDelayedCall(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* shouldCancel,
                                        void* cancelUserData)
{
    for (const Callback& record : m_CallObjects)
    {
        if (Matches(record, object, call, shouldCancel, cancelUserData))
            return true;
    }
    return false;
}

void DelayedCallManager::RunRepeating(iterator it, Object* object, int frameCount, iterator& next)
{
    Callback copy = *it;
    double previous = copy.time;
    copy.time += copy.repeatRate;
    if (copy.mode & kDelayedCallNextFrame)
        copy.frame = frameCount + 1;
    // A rate too small to move a large time would be due again at once, forever:
    // such a record waits for the next pass.
    if (!(copy.time > previous) && (copy.mode & kDelayedCallNextFrame) == 0)
        copy.timeStamp = m_UpdateCounter;
    iterator inserted = m_CallObjects.insert(copy);
    // A call that lags behind runs once per period in this pass: when its new
    // time lies before the record the walk would visit next, it is visited next.
    if (next == m_CallObjects.end() || CallbackTimeLess()(copy, *next))
        next = inserted;
    Erase(it);
    copy.call(object, copy.userData);
}

void DelayedCallManager::RunOnce(iterator it, Object* object)
{
    DelayedCall* call = it->call;
    CleanupUserData* cleanup = it->cleanup;
    void* userData = it->userData;
    Erase(it);
    call(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void DelayedCallManager::Update(int mask)
{
    IDelayedCallTimeSource& clock = *s_TimeSource;
    double now = clock.GetCurTime();
    int frameCount = clock.GetFrameCount();
    ++m_UpdateCounter;

    ScopedCursor cursor(*this);
    iterator it = m_CallObjects.begin();
    while (it != m_CallObjects.end() && it->time <= now)
    {
        cursor.Next() = std::next(it);

        const Callback& record = *it;
        bool skip = (record.mode & mask) == 0 || record.timeStamp == m_UpdateCounter || record.frame > frameCount;
        if (!skip)
        {
            Object* object = LiveObject(record.object);
            if (object == nullptr)
                Remove(it);
            else if (record.repeat)
                RunRepeating(it, object, frameCount, cursor.Next());
            else
                RunOnce(it, object);
        }
        it = cursor.Next();
    }
}

void DelayedCallManager::ClearAll()
{
    ScopedCursor cursor(*this);
    iterator it = m_CallObjects.begin();
    while (it != m_CallObjects.end())
    {
        cursor.Next() = std::next(it);

        Callback record = *it;
        m_ClearingRecord = &*it;
        m_ClearingRecordRemoved = false;
        if (record.mode & kDelayedCallRunOnClearAll)
        {
            Object* object = LiveObject(record.object);
            if (object != nullptr)
                record.call(object, record.userData);
        }
        // A record cancelled by its own call has had its clean-up run by the cancel.
        if (!m_ClearingRecordRemoved)
        {
            m_ClearingRecord = nullptr;
            Erase(it);
            if (record.cleanup != nullptr)
                record.cleanup(record.userData);
        }
        m_ClearingRecord = nullptr;
        it = cursor.Next();
    }
    m_CallObjects.clear();
}

DelayedCallManager* GetDelayedCallManager()
{
    Object* manager = GetManagerFromContext(ManagerContext::kDelayedCallManager);
    if (manager == nullptr || !manager->IsDerivedFrom(kDelayedCallManagerClassID))
        return nullptr;
    return static_cast<DelayedCallManager*>(manager);
}

bool CallDelayed(DelayedCallManager::DelayedCall* call, PPtr<Object> object, float delay, void* userData,
                 float repeatRate, DelayedCallManager::CleanupUserData* cleanup, int mode)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
    {
        if (cleanup != nullptr)
            cleanup(userData);
        return false;
    }
    return manager->CallDelayed(call, object, delay, userData, repeatRate, cleanup, mode);
}

void DelayedDestroyCallback(Object* object, void* /*userData*/)
{
    DestroyObjectHighLevel(object, false);
}

void DestroyObjectDelayed(Object* object, float delay)
{
    CallDelayed(DelayedDestroyCallback, PPtr<Object>(object), delay, nullptr, 0.0f, nullptr,
                DelayedCallManager::kDelayedCallFixedStep | DelayedCallManager::kDelayedCallFrame |
                    DelayedCallManager::kDelayedCallRunOnClearAll);
}
