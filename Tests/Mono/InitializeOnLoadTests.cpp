// Replaying the designated static methods before and after the first scene.
#include <functional>

#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Builds a manager by hand from tables that refer to each other by index, then checks which script
// methods it invokes, in what order and with what logging. An order list holds indices of method
// records, a method record names its class record, and a class record names an assembly and a
// namespace. SetUp fills the records but leaves the order lists to the tests;
// ExecuteInitializeOnLoad replays the lists of one phase, and the methods that ran are read back
// as text through TakeLog. Write and Read pass a manager through the binary transfer, which is
// where stored indices are validated.
class InitializeOnLoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadTestScripts(); }

    void SetUp() override
    {
        m_Manager = static_cast<RuntimeInitializeOnLoadManager*>(
            Object::Produce(kRuntimeInitializeOnLoadManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Class records refer to these names by position. Position 1 names an assembly that cannot
        // be found, so class record 2 can never be resolved although its class name is a real one.
        m_Manager->m_AssemblyNames = {"Assembly-CSharp.dll", "Missing.dll"};
        m_Manager->m_NamespaceNames = {"Game"};
        // Class records: FirstInit, a class that does not exist, FirstInit in a missing assembly.
        m_Manager->m_ClassInfos = {Class(0, "FirstInit"), Class(0, "NoSuchClass"), Class(1, "FirstInit")};
        // Method records 0-7.
        m_Manager->m_ClassMethodInfos = {Method(0, "A"),      Method(0, "B"),         Method(0, "Throws"),   Method(0, "Missing"),
                                         Method(1, "A"),      Method(2, "A"),         Method(0, "WithParameter"), Method(0, "Engine")};
        // The script-side log outlives a single test, so it is drained here; leftovers would
        // otherwise turn up in the first expectation.
        TakeLog();
    }
    void TearDown() override { DestroySingleObject(m_Manager); }

    static RuntimeInitializeOnLoadManager::ClassInfo Class(int assembly, const char* name)
    {
        RuntimeInitializeOnLoadManager::ClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_NamespaceIndex = 0;
        info.m_ClassName = name;
        return info;
    }
    static RuntimeInitializeOnLoadManager::ClassMethodInfo Method(int classIndex, const char* name)
    {
        RuntimeInitializeOnLoadManager::ClassMethodInfo info;
        info.m_ClassIndex = classIndex;
        info.m_MethodName = name;
        return info;
    }
    // Taking the log also empties it, so each call returns just what ran since the one before, as
    // method names that each end in a semicolon.
    static std::string TakeLog()
    {
        ScriptingArguments none;
        return InvokeGameString("InitLog", "Take", none);
    }

    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
};
}  // namespace

TEST_F(InitializeOnLoad, TheEnginesListRunsBeforeTheGamesInEachPhase)
{
    // The lists hold method record indices: 7 is "Engine", and {1, 0} means B and then A. The
    // result "Engine;B;A;" therefore follows list order, not record order.
    m_Manager->m_BeforeVezodMethodExecutionOrders = {7};
    m_Manager->m_BeforeMethodExecutionOrders = {1, 0};
    // Record 0 is a method of the game's own class, yet it runs first here: the list an index sits
    // in decides its place, not the record it points to.
    m_Manager->m_AfterVezodMethodExecutionOrders = {0};
    m_Manager->m_AfterMethodExecutionOrders = {1};
    m_Manager->ExecuteInitializeOnLoad(kBeforeSceneLoad);
    EXPECT_EQ("Engine;B;A;", TakeLog());
    m_Manager->ExecuteInitializeOnLoad(kAfterSceneLoad);
    EXPECT_EQ("A;B;", TakeLog());
    // The same text comes out a second time, so running a phase does not use up its lists.
    m_Manager->ExecuteInitializeOnLoad(5);
    EXPECT_EQ("A;B;", TakeLog()) << "any type but 1 is after the scene";
}

TEST_F(InitializeOnLoad, EmptyListsRunNothing)
{
    LogCapture capture;
    m_Manager->ExecuteInitializeOnLoad(kBeforeSceneLoad);
    EXPECT_EQ("", TakeLog());
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(InitializeOnLoad, WhatCannotRunIsSkippedSilentlyAndAThrowIsLoggedOnce)
{
    // Missing method, missing class, missing assembly, a method with a
    // parameter, a throwing one; the ones around them still run.
    m_Manager->m_BeforeMethodExecutionOrders = {3, 0, 4, 5, 6, 2, 1};
    // Entries of every log type are counted, so a total of one shows that records 3, 4, 5 and 6
    // were passed over without a message and that record 2 alone was logged.
    LogCapture capture;
    m_Manager->ExecuteInitializeOnLoad(kBeforeSceneLoad);
    EXPECT_EQ("A;B;", TakeLog());
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ(LogType_Exception, capture.Entries()[0].type);
    EXPECT_EQ("InvalidOperationException: initialisation failed", capture.Entries()[0].message);
}

namespace
{
// CompleteWriting comes before the return because the bytes pass through a cached writer that has
// to be finished first. Indices are not checked on this side, which lets the damage test store
// broken managers.
dynamic_array<uint8_t> Write(RuntimeInitializeOnLoadManager& manager)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    manager.VirtualRedirectTransfer(transfer);
    EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    return bytes;
}

// Loads into an existing manager and replaces its contents. The out-of-bounds flag is looked at
// before End, while the reader is still in use.
void Read(RuntimeInitializeOnLoadManager& manager, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, manager.GetMemoryLabel()).InitRead(cacher, 0, bytes.size());
    manager.VirtualRedirectTransfer(transfer);
    EXPECT_FALSE(transfer.GetCachedReader().IsOutOfBounds());
    transfer.GetCachedReader().End();
}
}  // namespace

TEST_F(InitializeOnLoad, TheStoredFormRoundTrips)
{
    // The values set here differ from what a new record is likely to hold, and -4 also shows that
    // the order number keeps its sign.
    m_Manager->m_ClassInfos[0].m_NumOfMethods = 3;
    m_Manager->m_ClassInfos[0].m_IsVezodClass = true;
    m_Manager->m_ClassMethodInfos[1].m_OrderNumber = -4;
    m_Manager->m_BeforeMethodExecutionOrders = {1, 0};
    m_Manager->m_AfterVezodMethodExecutionOrders = {7};
    dynamic_array<uint8_t> bytes = Write(*m_Manager);
    RuntimeInitializeOnLoadManager* read = static_cast<RuntimeInitializeOnLoadManager*>(
        Object::Produce(kRuntimeInitializeOnLoadManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    LogCapture capture;
    Read(*read, bytes);
    EXPECT_TRUE(capture.Errors().empty());
    EXPECT_EQ(m_Manager->m_AssemblyNames, read->m_AssemblyNames);
    ASSERT_EQ(3u, read->m_ClassInfos.size());
    EXPECT_EQ("NoSuchClass", read->m_ClassInfos[1].m_ClassName);
    EXPECT_EQ(3, read->m_ClassInfos[0].m_NumOfMethods);
    EXPECT_TRUE(read->m_ClassInfos[0].m_IsVezodClass);
    ASSERT_EQ(8u, read->m_ClassMethodInfos.size());
    EXPECT_EQ(-4, read->m_ClassMethodInfos[1].m_OrderNumber);
    EXPECT_EQ((std::vector<int>{1, 0}), read->m_BeforeMethodExecutionOrders);
    EXPECT_EQ((std::vector<int>{7}), read->m_AfterVezodMethodExecutionOrders);
    // Running the copy shows that its names and indices still resolve: {1, 0} gives "B;A;", while
    // record 7 stays silent because it is listed for the other phase.
    read->ExecuteInitializeOnLoad(kBeforeSceneLoad);
    EXPECT_EQ("B;A;", TakeLog());
    DestroySingleObject(read);
}

TEST_F(InitializeOnLoad, DamagedIndicesRejectTheWholeManagerWhenItIsRead)
{
    struct Case
    {
        const char* damage;
        std::function<void(RuntimeInitializeOnLoadManager&)> apply;
    };
    // Each case breaks one index. With eight method records, three classes and two assembly names,
    // the values 8, 3 and 2 are the first ones out of range, so an off-by-one in a bounds check
    // would show.
    const Case cases[] = {
        {"order index past the records", [](RuntimeInitializeOnLoadManager& m) { m.m_AfterMethodExecutionOrders = {0, 8}; }},
        {"negative order index", [](RuntimeInitializeOnLoadManager& m) { m.m_BeforeVezodMethodExecutionOrders = {-1}; }},
        {"class index past the classes", [](RuntimeInitializeOnLoadManager& m) { m.m_ClassMethodInfos[2].m_ClassIndex = 3; }},
        {"assembly index past the names", [](RuntimeInitializeOnLoadManager& m) { m.m_ClassInfos[1].m_AssemblyNameIndex = 2; }},
        {"namespace index past the names", [](RuntimeInitializeOnLoadManager& m) { m.m_ClassInfos[0].m_NamespaceIndex = 100000; }},
    };
    for (const Case& c : cases)
    {
        RuntimeInitializeOnLoadManager* written = static_cast<RuntimeInitializeOnLoadManager*>(
            Object::Produce(kRuntimeInitializeOnLoadManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        written->m_AssemblyNames = m_Manager->m_AssemblyNames;
        written->m_NamespaceNames = m_Manager->m_NamespaceNames;
        written->m_ClassInfos = m_Manager->m_ClassInfos;
        written->m_ClassMethodInfos = m_Manager->m_ClassMethodInfos;
        // A valid entry that would log "A;" if it ran. The empty log further down thus proves that
        // the whole manager is refused, not just the bad index. The damage is applied last so that
        // the copies above cannot overwrite it.
        written->m_BeforeMethodExecutionOrders = {0};
        c.apply(*written);
        EXPECT_FALSE(written->ValidateIndices(nullptr)) << c.damage;
        dynamic_array<uint8_t> bytes = Write(*written);

        RuntimeInitializeOnLoadManager* read = static_cast<RuntimeInitializeOnLoadManager*>(
            Object::Produce(kRuntimeInitializeOnLoadManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        LogCapture capture;
        Read(*read, bytes);
        ASSERT_EQ(1u, capture.Errors().size()) << c.damage;
        EXPECT_EQ(0u, capture.Errors()[0].find("RuntimeInitializeOnLoadManager data is damaged and none of its methods will run: ")) << c.damage;
        read->ExecuteInitializeOnLoad(kBeforeSceneLoad);
        read->ExecuteInitializeOnLoad(kAfterSceneLoad);
        EXPECT_EQ("", TakeLog()) << c.damage;
        DestroySingleObject(read);
        DestroySingleObject(written);
    }
}

TEST_F(InitializeOnLoad, ListsFilledInMemoryAreCheckedWhenTheyRun)
{
    // This manager was never read from storage, so the load-time check has not seen it. With eight
    // records, 42 and -3 are out of range and are skipped one by one, and record 0 still runs.
    m_Manager->m_BeforeMethodExecutionOrders = {42, -3, 0};
    m_Manager->ExecuteInitializeOnLoad(kBeforeSceneLoad);
    EXPECT_EQ("A;", TakeLog());
}
