/*
 * Checks the class registry against the fixed class table. A start-up run in a fresh process
 * compares the registered IDs with the table's; the fixture tests query by ID and name, walk base
 * chains through the RTTI and compare derivation answers with the base column. Classes that can be
 * produced are made and destroyed, while the others have to answer null without logging. Some
 * rows, chains and counts are literals here, so a wrong table cannot confirm itself.
 */
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassTable.h"
#include "Tests/Objects/ObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ClassTableTests : public ObjectTestFixture
{
};

// Start-up as the player does it, in a process where no test registered classes
// of its own.
bool StartUpRegistersExactlyTheTable()
{
    RegisterAllClasses();
    Object::InitializeAllClasses();
    std::set<int> expected;
    const ClassTableEntry* table = GetClassTable();
    for (int i = 0; i < kClassTableSize; ++i)
        expected.insert(table[i].classID);
    std::set<int> registered;
    // Scanning from -1 up to twice the largest ID also finds classes registered just outside the
    // table's range.
    for (int id = -1; id <= 2 * kLargestClassID; ++id)
    {
        if (Object::IsClassIDRegistered(id))
            registered.insert(id);
    }
    for (int id : registered)
    {
        if (expected.count(id) == 0)
            fprintf(stderr, "class %d is registered but not in the table\n", id);
    }
    for (int id : expected)
    {
        if (registered.count(id) == 0)
            fprintf(stderr, "class %d of the table is not registered\n", id);
    }
    // The literal count catches a row that vanished from the table and the registration together,
    // where the two sets would still be equal.
    return registered == expected && registered.size() == 178;
}

TEST(ClassTableStartUp, ExactlyTheTableClassesAreRegistered)
{
    // In a shared process, classes added by other tests, such as 285 and 286 for cloning, would
    // show up as registered but not in the table.
    EXPECT_IN_FRESH_PROCESS(StartUpRegistersExactlyTheTable);
}

TEST_F(ClassTableTests, EveryClassIsKnownByIDNameBaseAndFlags)
{
    const ClassTableEntry* table = GetClassTable();
    for (int i = 0; i < kClassTableSize; ++i)
    {
        const ClassTableEntry& entry = table[i];
        SCOPED_TRACE(entry.name);
        EXPECT_LT(entry.classID, kLargestClassID);
        EXPECT_STREQ(entry.name, Object::ClassIDToString(entry.classID));
        EXPECT_EQ(entry.classID, Object::StringToClassID(entry.name));
        const Object::RTTI* rtti = Object::ClassIDToRTTI(entry.classID);
        ASSERT_NE(nullptr, rtti);
        if (entry.baseClassID == kUndefinedClassID)
        {
            EXPECT_EQ(nullptr, rtti->base);
        }
        else
        {
            ASSERT_NE(nullptr, rtti->base) << "base not registered";
            EXPECT_EQ(entry.baseClassID, rtti->base->classID);
        }
        EXPECT_EQ((entry.flags & kObjectClassAbstract) != 0, rtti->isAbstract);
        EXPECT_EQ((entry.flags & kObjectClassSealed) != 0, rtti->isSealed);
        if (i > 0)
        {
            // Strictly less, so a duplicate ID fails as well as a swapped pair.
            EXPECT_LT(table[i - 1].classID, entry.classID) << "the table must stay in ascending ID order";
        }
    }
}

// A sample of rows of the fixed table, written out independently of the table's
// source, so an edit of the table that renumbers or renames a class is caught.
TEST_F(ClassTableTests, SampleRowsMatchTheFileFormat)
{
    struct Row
    {
        int id;
        const char* name;
        int base;
    };
    const Row rows[] = {
        {0, "Object", -1},
        {1, "GameObject", 18},
        {4, "Transform", 2},
        {21, "Material", 130},
        {28, "Texture2D", 27},
        {83, "AudioClip", 271},
        {114, "MonoBehaviour", 8},
        {130, "NamedObject", 18},
        {142, "AssetBundle", 130},
        {224, "RectTransform", 4},
        {271, "SampleClip", 130},
        {280, "NScreenBridge", 0},
        {303, "VezodAnalyticsManager", 6},
        {320, "DirectorPlayer", 8},
    };
    for (const Row& row : rows)
    {
        const ClassTableEntry* entry = FindClassTableEntry(row.id);
        ASSERT_NE(nullptr, entry) << row.id;
        EXPECT_STREQ(row.name, entry->name);
        EXPECT_EQ(row.base, entry->baseClassID) << row.name;
        EXPECT_EQ(row.id, Object::StringToClassID(row.name));
    }
    // IDs without a row, one in a gap and one after the row for 320, have to give null rather than
    // a neighbouring row.
    EXPECT_EQ(nullptr, FindClassTableEntry(7));
    EXPECT_EQ(nullptr, FindClassTableEntry(321));
}

TEST_F(ClassTableTests, EveryBaseChainEndsAtObject)
{
    struct Chain
    {
        int id;
        std::vector<int> bases;
    };
    // Bases run from the nearest up to Object and leave out the class itself: for MonoBehaviour,
    // 114, the walk gives 8, 2, 18, 0.
    const Chain chains[] = {
        {kMonoBehaviourClassID, {8, 2, 18, 0}},
        {kSpeedTreeWindAssetClassID, {130, 18, 0}},
        {kNScreenBridgeClassID, {0}},
        {kCubemapClassID, {28, 27, 130, 18, 0}},
    };
    for (const Chain& chain : chains)
    {
        std::vector<int> walked;
        for (const Object::RTTI* rtti = Object::ClassIDToRTTI(chain.id)->base; rtti != nullptr; rtti = rtti->base)
            walked.push_back(rtti->classID);
        EXPECT_EQ(chain.bases, walked) << chain.id;
    }

    const ClassTableEntry* table = GetClassTable();
    for (int i = 0; i < kClassTableSize; ++i)
    {
        int steps = 0;
        const Object::RTTI* rtti = Object::ClassIDToRTTI(table[i].classID);
        // The step limit keeps a cycle in the base pointers from hanging the test. A chain without
        // repeats needs at most kClassTableSize - 1 steps, so a valid one is not cut short.
        while (rtti->base != nullptr && steps < kClassTableSize)
        {
            rtti = rtti->base;
            ++steps;
        }
        EXPECT_EQ(kObjectClassID, rtti->classID) << table[i].name;
    }
}

// The derivation bits against a walk of the table's own base column.
TEST_F(ClassTableTests, DerivedFromTableAgreesWithTheTableBases)
{
    const ClassTableEntry* table = GetClassTable();
    for (int d = 0; d < kClassTableSize; ++d)
    {
        // The set includes the class itself, so a class is expected to count as derived from
        // itself. For RectTransform the walk collects 224, 4, 2, 18 and 0, then stops at Object's
        // undefined base.
        std::set<int> ancestors;
        for (int id = table[d].classID; id != kUndefinedClassID; id = FindClassTableEntry(id)->baseClassID)
            ancestors.insert(id);
        for (int b = 0; b < kClassTableSize; ++b)
        {
            bool expected = ancestors.count(table[b].classID) != 0;
            // Pairs are checked in both directions, so a base must not count as derived from its
            // subclass. The first mismatch ends the test instead of printing a failure per pair.
            ASSERT_EQ(expected, Object::IsDerivedFromClassID(table[d].classID, table[b].classID))
                << table[d].name << " / " << table[b].name;
        }
    }
}

// Catches a class whose self-registration was dropped by the link, or whose
// factory makes an object of another class.
TEST_F(ClassTableTests, EveryProducibleClassProducesItself)
{
    int produced = 0;
    // Walks the ID range rather than the table, so classes that other tests registered at free IDs
    // are checked too.
    for (int id = 0; id < kLargestClassID; ++id)
    {
        if (!Object::IsClassIDProducible(id))
            continue;
        Object* object = Object::Produce(id, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, object) << Object::ClassIDToString(id);
        EXPECT_EQ(id, object->GetClassIDVirtualInternal()) << Object::ClassIDToString(id);
        EXPECT_EQ(id, object->GetClassID());
        EXPECT_EQ(object, Object::IDToPointer(object->GetInstanceID()));
        DestroySingleObject(object);
        ++produced;
    }
    EXPECT_TRUE(Object::IsClassIDProducible(kEditorExtensionClassID)) << "the core registration of EditorExtension was lost";
    EXPECT_GT(produced, 0);
}

// Known classes whose code is not in this player (and abstract ones) cannot be
// made: the registry answers null and says nothing, callers report it.
TEST_F(ClassTableTests, KnownButNotProducibleClassesAnswerNullSilently)
{
    const ClassTableEntry* table = GetClassTable();
    int unproducible = 0;
    for (int i = 0; i < kClassTableSize; ++i)
    {
        const ClassTableEntry& entry = table[i];
        if (Object::IsClassIDProducible(entry.classID))
            continue;
        ++unproducible;
        LogCapture log;
        EXPECT_EQ(nullptr, Object::Produce(entry.classID, 0, kMemBaseObject, kCreateObjectDefault)) << entry.name;
        // The streamed message is evaluated only on failure, when there is at least one error, so
        // front() is not called on an empty list.
        EXPECT_TRUE(log.Errors().empty()) << entry.name << ": " << log.Errors().front();
    }
    // Fails if the loop skipped all rows, which would otherwise pass without testing anything.
    EXPECT_GT(unproducible, 0);
}

TEST_F(ClassTableTests, ModuleClassesAreKnownWithoutTheirModules)
{
    const ClassTableEntry* table = GetClassTable();
    int moduleClasses = 0;
    for (int i = 0; i < kClassTableSize; ++i)
    {
        if (table[i].registeredBy < 0)
            continue;
        ++moduleClasses;
        EXPECT_NE(nullptr, GetRegisterClassCallbacks(table[i].classID)) << table[i].name;
    }
    // The expression comes to 98. A row that loses its registeredBy value is merely skipped by the
    // loop, and this count is what notices it.
    EXPECT_EQ(178 - 79 - 1, moduleClasses);
}
}
