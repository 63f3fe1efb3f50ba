/*
 * Tests the manager that queues calls with a delay, an optional repeat rate and a mode mask, and
 * runs the due ones when Update is given a pass mask. A hand-driven clock supplies the time and
 * most callbacks append to one global trace, so a test typically sets the clock, runs a pass and
 * compares the trace. User data points at objects on the test's stack, which are gone when the
 * fixture tears down. Several tests change the queue from inside a call or a clean-up, while the
 * manager is still working through it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Objects/ManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ManualClock : public IDelayedCallTimeSource
{
public:
    double GetFixedTime() override { return fixedTime; }
    double GetFrameTime() override { return frameTime; }
    // Follows the fixed clock inside a fixed step and the frame clock otherwise, so a test can set
    // the two apart and see which one a call was timed on.
    double GetCurTime() override { return inFixedStep ? fixedTime : frameTime; }
    int GetFrameCount() override { return frameCount; }

    // Moves the time but not the frame count. A call held back to the next frame needs frameCount
    // changed as well.
    void SetBoth(double time)
    {
        fixedTime = time;
        frameTime = time;
    }

    double fixedTime = 0.0;
    double frameTime = 0.0;
    bool inFixedStep = false;
    int frameCount = 0;
};

// What the calls did, in order.
std::vector<std::string> g_Trace;
// Off while the fixture drops what a test left: the tags lived on its stack.
bool g_Tracing = true;

struct Tag
{
    const char* name;
};

void RecordCall(Object*, void* userData)
{
    g_Trace.push_back(static_cast<Tag*>(userData)->name);
}

void RecordCleanup(void* userData)
{
    // The flag has to be tested before userData is read, not merely before the push: during
    // TearDown the pointer no longer leads to a living tag.
    if (g_Tracing)
        g_Trace.push_back(std::string("cleanup ") + static_cast<Tag*>(userData)->name);
}

class DelayedCallManagerTests : public ManagerTestFixture
{
protected:
    void SetUp() override
    {
        ManagerTestFixture::SetUp();
        g_Trace.clear();
        g_Tracing = true;
        // The clock must be in place before anything is scheduled, because a call's due time is
        // worked out from it at that moment.
        SetDelayedCallTimeSource(&m_Clock);
        m_Manager = static_cast<DelayedCallManager*>(
            Object::Produce(kDelayedCallManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, m_Manager);
        // The free functions find the manager through this slot; with the slot empty, CallDelayed
        // refuses the call.
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Manager);
        // Any live object will do as the target, since RecordCall ignores the object it is handed.
        m_Target = MakeManager(ManagerContext::kAudioManager);
    }
    void TearDown() override
    {
        // Records left by a test point at tags on its stack: their clean-ups
        // run untraced.
        g_Tracing = false;
        // Asks the context instead of testing m_Manager, which still holds the old pointer after a
        // test has destroyed the manager.
        if (GetDelayedCallManager() != nullptr)
            m_Manager->CancelAllCallDelayed(PPtr<Object>(m_Target));
        g_Tracing = true;
        SetDelayedCallTimeSource(nullptr);
        ManagerTestFixture::TearDown();
    }

    // A null target stands for m_Target. When this returns false the call was not queued and
    // RecordCleanup has already run for the tag.
    bool Schedule(Tag& tag, float delay, int mode, float repeatRate = 0.0f, Object* target = nullptr)
    {
        return m_Manager->CallDelayed(RecordCall, PPtr<Object>(target != nullptr ? target : m_Target), delay, &tag,
                                      repeatRate, RecordCleanup, mode);
    }

    ManualClock m_Clock;
    DelayedCallManager* m_Manager = nullptr;
    Object* m_Target = nullptr;
};

TEST_F(DelayedCallManagerTests, EachModeRunsOnlyInItsPasses)
{
    struct Case
    {
        int mode;
        int passMask;
        bool runs;
    };
    // A call runs when its mode and the pass mask share a bit: 0x07 and 0x04 have 0x04 in common,
    // so it runs, while 0x20 and 0x02 have none, so it stays queued.
    const Case cases[] = {
        {0x03, 0x01, true}, {0x03, 0x02, true}, {0x03, 0x04, false}, {0x03, 0x20, false},
        {0x07, 0x04, true}, {0x07, 0x01, true}, {0x07, 0x20, false},
        {0x20, 0x20, true}, {0x20, 0x02, false},
        {0x04, 0x04, true}, {0x04, 0x01, false},
    };
    Tag tag{"call"};
    for (const Case& c : cases)
    {
        g_Trace.clear();
        m_Clock.SetBoth(10.0);
        // A negative delay is accepted and makes the call due at once, so nothing but the mode can
        // hold it back here.
        ASSERT_TRUE(Schedule(tag, -1.0f, c.mode));
        m_Manager->Update(c.passMask);
        bool ran = !g_Trace.empty() && g_Trace[0] == "call";
        EXPECT_EQ(c.runs, ran) << "mode " << c.mode << " pass " << c.passMask;
        if (ran)
        {
            EXPECT_EQ((std::vector<std::string>{"call", "cleanup call"}), g_Trace);
        }
        // Removes the call if the pass left it queued. Its clean-up then lands in the trace, which
        // is why each round starts by clearing it.
        m_Manager->CancelAllCallDelayed(PPtr<Object>(m_Target));
    }
}

TEST_F(DelayedCallManagerTests, DueCallsRunByTimeThenSchedulingOrder)
{
    Tag late{"late"}, first{"first"}, second{"second"}, notYet{"not yet"};
    // Queued out of order, with due times 2, 1, 1 and 5. At time 2 the call due at exactly 2 runs
    // as well, and the two due at 1 keep the order in which they were queued.
    Schedule(late, 2.0f, 0x03);
    Schedule(first, 1.0f, 0x03);
    Schedule(second, 1.0f, 0x03);
    Schedule(notYet, 5.0f, 0x03);
    m_Clock.SetBoth(2.0);
    m_Manager->Update(0x02);
    EXPECT_EQ((std::vector<std::string>{"first", "cleanup first", "second", "cleanup second", "late", "cleanup late"}),
              g_Trace);
    EXPECT_EQ(1u, m_Manager->GetCallCount());
}

struct Rescheduler
{
    DelayedCallManager* manager;
    Object* target;
    Tag inner{"inner"};
};

void ScheduleInnerCall(Object*, void* userData)
{
    Rescheduler* r = static_cast<Rescheduler*>(userData);
    g_Trace.push_back("outer");
    // A delay of 0 makes the inner call due at the time the running pass is already handling, so
    // the time alone would not keep it out of that pass.
    r->manager->CallDelayed(RecordCall, PPtr<Object>(r->target), 0.0f, &r->inner, 0.0f, nullptr, 0x03);
}

TEST_F(DelayedCallManagerTests, ACallScheduledDuringAPassWaitsForTheNextPass)
{
    Rescheduler r{m_Manager, m_Target};
    m_Manager->CallDelayed(ScheduleInnerCall, PPtr<Object>(m_Target), 0.0f, &r, 0.0f, nullptr, 0x03);
    m_Manager->Update(0x02);
    EXPECT_EQ((std::vector<std::string>{"outer"}), g_Trace);
    // The clock has not moved and the mask is the same; starting a new pass is all it takes for
    // the inner call to run.
    m_Manager->Update(0x02);
    EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), g_Trace);
}

TEST_F(DelayedCallManagerTests, AFrameCallMadeInAFixedStepIsTimedOnTheFrameClock)
{
    m_Clock.fixedTime = 1.0;
    m_Clock.frameTime = 3.0;
    m_Clock.inFixedStep = true;
    Tag tag{"frame"};
    Schedule(tag, 0.5f, 0x02);
    // Due at 3.5 on the frame clock, not at 1.5.
    m_Clock.fixedTime = 3.2;
    m_Manager->Update(0x01);
    m_Clock.inFixedStep = false;
    m_Clock.frameTime = 3.4;
    // This pass tells the clocks apart. A call due at 1.5 would run at 3.4, one due at 3.5 does
    // not; the earlier pass with 0x01 shares no bit with mode 0x02 and could not have run it
    // anyway.
    m_Manager->Update(0x02);
    EXPECT_TRUE(g_Trace.empty());
    m_Clock.frameTime = 3.5;
    m_Manager->Update(0x02);
    EXPECT_EQ((std::vector<std::string>{"frame", "cleanup frame"}), g_Trace);
}

TEST_F(DelayedCallManagerTests, ALaggingRepeatingCallCatchesUpWithinOnePass)
{
    Tag tag{"tick"};
    Schedule(tag, 1.0f, 0x03, 1.0f);
    // Each run moves the due time on by the rate of 1. The third run leaves it at 4, past the
    // clock's 3.5, so the pass ends with the record still queued.
    m_Clock.SetBoth(3.5);
    m_Manager->Update(0x02);
    // Due at 1, 2 and 3; a repeating call is never cleaned up while it repeats.
    EXPECT_EQ((std::vector<std::string>{"tick", "tick", "tick"}), g_Trace);
    ASSERT_EQ(1u, m_Manager->GetCallCount());
    EXPECT_TRUE(m_Manager->HasDelayedCall(PPtr<Object>(m_Target), RecordCall, nullptr, nullptr));
}

TEST_F(DelayedCallManagerTests, ANegativeRateWithNextFrameRunsOncePerFrame)
{
    Tag tag{"poll"};
    // Mode 0x0A is the pass bit 0x02 plus 0x08, which holds the call back to a later frame. With a
    // rate of -1 the due time never gets ahead of the clock, so the frame count is what stops the
    // call from running again in the same pass.
    ASSERT_TRUE(Schedule(tag, 0.0f, 0x0A, -1.0f));
    m_Manager->Update(0x02);  // frame 0: held back to frame 1
    EXPECT_TRUE(g_Trace.empty());
    for (int frame = 1; frame <= 3; ++frame)
    {
        m_Clock.frameCount = frame;
        m_Clock.SetBoth(frame * 0.02);
        m_Manager->Update(0x02);
        m_Manager->Update(0x02);  // the late-update pass of the same frame
        // Two passes per frame but one run: after frame 3 the trace holds 3 entries, with no
        // clean-up among them because the record keeps repeating.
        EXPECT_EQ(static_cast<size_t>(frame), g_Trace.size());
    }
}

TEST_F(DelayedCallManagerTests, CallsThatCouldNeverFinishAPassAreRefused)
{
    struct Case
    {
        float delay;
        float rate;
        int mode;
    };
    // A negative rate without 0x08 would leave the call due for ever within one pass. NaN compares
    // false with every time, so a due time made from it has no place in a queue ordered by time;
    // it is refused even with 0x08 set.
    const Case cases[] = {
        {0.0f, -1.0f, 0x03},
        {0.0f, -0.001f, 0x02},
        {NAN, 0.0f, 0x03},
        {0.0f, NAN, 0x0A},
    };
    Tag tag{"refused"};
    for (const Case& c : cases)
    {
        g_Trace.clear();
        LogCapture log;
        // A refused call logs one error and has its clean-up run before the function returns. The
        // caller must not release the user data again on false.
        EXPECT_FALSE(Schedule(tag, c.delay, c.mode, c.rate));
        EXPECT_EQ(1u, log.Errors().size());
        EXPECT_EQ((std::vector<std::string>{"cleanup refused"}), g_Trace);
        EXPECT_EQ(0u, m_Manager->GetCallCount());
    }
}

TEST_F(DelayedCallManagerTests, ARateTooSmallToMoveTheTimeRunsOncePerPass)
{
    m_Clock.SetBoth(1.0e9);
    Tag tag{"stuck"};
    // Neighbouring doubles near 1e9 are about 1.2e-7 apart, so adding 1e-9 gives the same number
    // and the call is due again at once. Without a limit of one run in this case the pass would
    // never end.
    Schedule(tag, 0.0f, 0x03, 1.0e-9f);
    m_Manager->Update(0x02);
    m_Manager->Update(0x02);
    EXPECT_EQ((std::vector<std::string>{"stuck", "stuck"}), g_Trace);
}

TEST_F(DelayedCallManagerTests, ACallForADestroyedObjectIsDroppedWithItsCleanup)
{
    Object* doomed = MakeManager(ManagerContext::kInputManager);
    Tag tag{"orphan"};
    Schedule(tag, 0.0f, 0x03, 0.0f, doomed);
    // The call must not run, as its object is gone, but the clean-up still has to, since it is the
    // only chance to release the user data.
    DestroySingleObject(doomed);
    m_Manager->Update(0x02);
    EXPECT_EQ((std::vector<std::string>{"cleanup orphan"}), g_Trace);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

struct CancelNext
{
    DelayedCallManager* manager;
    Object* victim;
};

void CancelVictimCalls(Object*, void* userData)
{
    CancelNext* c = static_cast<CancelNext*>(userData);
    g_Trace.push_back("canceller");
    // Runs inside Update, so it takes records out of the queue while the pass is still going
    // through it.
    c->manager->CancelAllCallDelayed(PPtr<Object>(c->victim));
}

TEST_F(DelayedCallManagerTests, CancellingTheNextRecordFromACallSkipsItSafely)
{
    Object* victim = MakeManager(ManagerContext::kInputManager);
    CancelNext cancel{m_Manager, victim};
    Tag next{"next"}, after{"after"};
    // All three calls are due now and run in queue order, so the cancelled record is the one
    // directly after the running call. A pass that had already picked it as its next step would
    // continue from a removed record; it has to go on to the one after.
    m_Manager->CallDelayed(CancelVictimCalls, PPtr<Object>(m_Target), 0.0f, &cancel, 0.0f, nullptr, 0x03);
    Schedule(next, 0.0f, 0x03, 0.0f, victim);
    Schedule(after, 0.0f, 0x03);
    m_Manager->Update(0x02);
    EXPECT_EQ((std::vector<std::string>{"canceller", "cleanup next", "after", "cleanup after"}), g_Trace);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

bool SameTag(void* callUserData, void* cancelUserData)
{
    // Compares the pointers, so two tags with equal names would still count as different calls.
    return callUserData == cancelUserData;
}

void OtherCall(Object*, void*) {}

TEST_F(DelayedCallManagerTests, CancelAndQueryMatchObjectCallAndUserData)
{
    Tag a{"a"}, b{"b"};
    Schedule(a, 1.0f, 0x03);
    Schedule(b, 1.0f, 0x03);
    // Same object, different callback and no clean-up: a cancel for RecordCall has to leave this
    // record queued.
    m_Manager->CallDelayed(OtherCall, PPtr<Object>(m_Target), 1.0f, nullptr, 0.0f, nullptr, 0x03);

    EXPECT_TRUE(m_Manager->HasDelayedCall(PPtr<Object>(m_Target), RecordCall, SameTag, &b));
    m_Manager->CancelCallDelayed(PPtr<Object>(m_Target), RecordCall, SameTag, &b);
    EXPECT_EQ((std::vector<std::string>{"cleanup b"}), g_Trace);
    EXPECT_FALSE(m_Manager->HasDelayedCall(PPtr<Object>(m_Target), RecordCall, SameTag, &b));
    // Without a matcher any user data is accepted, so the remaining record for tag a is found.
    EXPECT_TRUE(m_Manager->HasDelayedCall(PPtr<Object>(m_Target), RecordCall, nullptr, nullptr));
    EXPECT_FALSE(m_Manager->HasDelayedCall(PPtr<Object>(m_Manager), RecordCall, nullptr, nullptr));

    // Removes the calls of both callbacks in one go. The trace gains one entry only, because the
    // OtherCall record was queued without a clean-up.
    m_Manager->CancelCallDelayed2(PPtr<Object>(m_Target), OtherCall, RecordCall);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
    EXPECT_EQ((std::vector<std::string>{"cleanup b", "cleanup a"}), g_Trace);
}

// What a cancel's clean-ups did: each counts itself, and the first cancels the
// object's remaining records from inside the walk that removes it.
struct DelayedCountedCancel
{
    DelayedCallManager* manager = nullptr;
    Object* target = nullptr;
    int cleanups = 0;
    bool cancelFromCleanup = false;
};

void DelayedCountCleanup(void* userData)
{
    DelayedCountedCancel* counted = static_cast<DelayedCountedCancel*>(userData);
    ++counted->cleanups;
    if (counted->cancelFromCleanup)
    {
        // Cleared before the nested cancel, so that the clean-ups it runs do not start another
        // one. The nested cancel empties the object's records, and the outer one must then notice
        // that they are gone instead of cleaning them up again.
        counted->cancelFromCleanup = false;
        counted->manager->CancelAllCallDelayed(PPtr<Object>(counted->target));
    }
}

TEST_F(DelayedCallManagerTests, EveryCancelFormRunsEachRemovedCallsCleanupOnce)
{
    struct Case
    {
        const char* what;
        bool cancelFromCleanup;
        void (*cancel)(DelayedCallManager&, Object*);
    };
    const Case cases[] = {
        {"CancelCallDelayed", false, [](DelayedCallManager& m, Object* o) { m.CancelCallDelayed(PPtr<Object>(o), RecordCall, nullptr, nullptr); }},
        {"CancelCallDelayed2", false, [](DelayedCallManager& m, Object* o) { m.CancelCallDelayed2(PPtr<Object>(o), OtherCall, RecordCall); }},
        {"CancelAllCallDelayed", false, [](DelayedCallManager& m, Object* o) { m.CancelAllCallDelayed(PPtr<Object>(o)); }},
        {"CancelAllCallDelayed, re-entered from a clean-up", true,
         [](DelayedCallManager& m, Object* o) { m.CancelAllCallDelayed(PPtr<Object>(o)); }},
        {"CancelCallDelayed2, re-entered from a clean-up", true,
         [](DelayedCallManager& m, Object* o) { m.CancelCallDelayed2(PPtr<Object>(o), RecordCall, OtherCall); }},
    };
    Object* other = MakeManager(ManagerContext::kInputManager);
    for (const Case& c : cases)
    {
        DelayedCountedCancel counted;
        counted.manager = m_Manager;
        counted.target = m_Target;
        counted.cancelFromCleanup = c.cancelFromCleanup;
        // Counts the clean-ups of a record on another object; it must stay at 0 until that
        // object's own calls are cancelled.
        DelayedCountedCancel bystander;
        // Records 0 and 2 use RecordCall, record 1 uses OtherCall. They are due at 1, 2 and 3 and
        // no pass is run, so a cancel is the only way out of the queue.
        for (int i = 0; i < 3; ++i)
            m_Manager->CallDelayed(i == 1 ? OtherCall : RecordCall, PPtr<Object>(m_Target), 1.0f + i, &counted, 0.0f, DelayedCountCleanup, 0x03);
        m_Manager->CallDelayed(RecordCall, PPtr<Object>(other), 1.0f, &bystander, 0.0f, DelayedCountCleanup, 0x03);

        c.cancel(*m_Manager, m_Target);
        // Cancelling RecordCall alone takes records 0 and 2, hence 2 clean-ups; the other forms
        // take all three. The std::string makes this a comparison of text, where two plain char
        // pointers would be compared as pointers.
        int expected = c.cancelFromCleanup || c.what != std::string("CancelCallDelayed") ? 3 : 2;
        EXPECT_EQ(expected, counted.cleanups) << c.what;
        EXPECT_EQ(0, bystander.cleanups) << c.what;
        // Takes what is left, which is record 1 in the first case and nothing in the others. A
        // total of 3 then shows that no record was missed and none was cleaned up twice.
        m_Manager->CancelAllCallDelayed(PPtr<Object>(m_Target));
        EXPECT_EQ(3, counted.cleanups) << c.what << ": each record's clean-up ran once";
        m_Manager->CancelAllCallDelayed(PPtr<Object>(other));
        EXPECT_EQ(1, bystander.cleanups) << c.what;
        EXPECT_EQ(0u, m_Manager->GetCallCount()) << c.what;
    }
}

struct CancelOwn
{
    DelayedCallManager* manager;
    Object* target;
    Tag tag{"self-cancel"};
};

void CancelOwnRecord(Object*, void* userData)
{
    CancelOwn* c = static_cast<CancelOwn*>(userData);
    g_Trace.push_back("cancel own");
    // Cancels the very record whose call is running. The manager has to cope with that and still
    // run the record's clean-up exactly once.
    c->manager->CancelCallDelayed(PPtr<Object>(c->target), CancelOwnRecord, nullptr, nullptr);
}

void CleanupCancelOwn(void*)
{
    g_Trace.push_back("cleanup self-cancel");
}

TEST_F(DelayedCallManagerTests, ClearAllRunsPendingDestructionsAndEveryCleanupOnce)
{
    Object* doomed = MakeManager(ManagerContext::kInputManager);
    int doomedID = doomed->GetInstanceID();
    DestroyObjectDelayed(doomed, 100.0f);

    CancelOwn own{m_Manager, m_Target};
    // The one call here with 0x40 in its mode. ClearAll runs it although it is due at 5 and the
    // clock reads 0, while the two calls with mode 0x03 are dropped and get only their clean-up.
    m_Manager->CallDelayed(CancelOwnRecord, PPtr<Object>(m_Target), 5.0f, &own, 0.0f, CleanupCancelOwn, 0x43);
    Tag plain{"plain"}, repeating{"repeating"};
    Schedule(plain, 1.0f, 0x03);
    Schedule(repeating, 2.0f, 0x03, 1.0f);

    m_Manager->ClearAll();
    EXPECT_EQ((std::vector<std::string>{"cleanup plain", "cleanup repeating", "cancel own", "cleanup self-cancel"}),
              g_Trace);
    // The destruction was due at 100 and no pass was run, so it was ClearAll that carried it out
    // early.
    EXPECT_EQ(nullptr, Object::IDToPointer(doomedID));
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallManagerTests, DelayedDestructionHappensInTheFirstFixedOrFramePass)
{
    Object* doomed = MakeManager(ManagerContext::kInputManager);
    int doomedID = doomed->GetInstanceID();
    DestroyObjectDelayed(doomed, 1.0f);
    m_Clock.SetBoth(1.0);
    // The destruction is due, as the clock reads 1, but neither 0x04 nor 0x20 is a pass that
    // carries it out; 0x01 is.
    m_Manager->Update(0x04);
    m_Manager->Update(0x20);
    EXPECT_NE(nullptr, Object::IDToPointer(doomedID));
    m_Manager->Update(0x01);
    EXPECT_EQ(nullptr, Object::IDToPointer(doomedID));
}

TEST_F(DelayedCallManagerTests, DestroyingTheManagerClearsItsCalls)
{
    Tag tag{"pending"};
    Schedule(tag, 1.0f, 0x03);
    // From here on m_Manager points at a destroyed object and must not be used.
    DestroySingleObject(m_Manager);
    EXPECT_EQ((std::vector<std::string>{"cleanup pending"}), g_Trace);
    EXPECT_EQ(nullptr, GetDelayedCallManager());
}

TEST_F(DelayedCallManagerTests, WithoutAManagerACallIsNotKept)
{
    // Empties the slot without destroying the manager. The free function then has nowhere to queue
    // the call, so it returns false and runs the clean-up straight away.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    Tag tag{"lost"};
    EXPECT_FALSE(CallDelayed(RecordCall, PPtr<Object>(m_Target), 0.0f, &tag, 0.0f, RecordCleanup, 0x03));
    EXPECT_EQ((std::vector<std::string>{"cleanup lost"}), g_Trace);
}
}  // namespace
