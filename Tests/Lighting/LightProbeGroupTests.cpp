// Light probe groups in the process-wide list as their game objects and the
// groups themselves are switched on and off, their stored form, and the
// removal of duplicate probe positions.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/LightProbeUtils.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Lighting/LightingTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
class LightProbeGroupTest : public LightingFixture
{
protected:
    void TearDown() override
    {
        for (Vezod::GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        LightingFixture::TearDown();
    }

    LightProbeGroup* MakeGroup(const char* name)
    {
        Vezod::GameObject* object = CreateGameObject(name, "LightProbeGroup", nullptr);
        m_Objects.push_back(object);
        return static_cast<LightProbeGroup*>(object->QueryComponentImplementation(kLightProbeGroupClassID));
    }

    static std::vector<const LightProbeGroup*> Listed()
    {
        std::vector<const LightProbeGroup*> groups;
        LightProbeGroupList& list = GetLightProbeGroups();
        for (const LightProbeGroupNode* node = list.front(); node != list.end(); node = node->GetNext())
            groups.push_back(node->GetData());
        return groups;
    }

    std::vector<Vezod::GameObject*> m_Objects;
};

std::vector<Vector3f> Kept(const std::vector<Vector3f>& positions)
{
    dynamic_array<Vector3f> output(kMemTempAlloc);
    output.push_back(Vector3f(9, 9, 9));  // whatever was there before goes
    LightProbeUtils::RemoveDuplicateLightProbePositions(positions.data(), static_cast<int>(positions.size()), output);
    return std::vector<Vector3f>(output.begin(), output.end());
}
}  // namespace

TEST_F(LightProbeGroupTest, EnabledActiveGroupsAreListedInTheOrderTheyLastJoined)
{
    ASSERT_TRUE(Listed().empty());
    LightProbeGroup* a = MakeGroup("A");
    LightProbeGroup* b = MakeGroup("B");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(a->GetEnabled()) << "a new group is enabled";
    EXPECT_EQ((std::vector<const LightProbeGroup*>{a, b}), Listed());

    a->SetEnabled(false);
    EXPECT_EQ((std::vector<const LightProbeGroup*>{b}), Listed());
    a->SetEnabled(true);
    EXPECT_EQ((std::vector<const LightProbeGroup*>{b, a}), Listed());

    // Removing a group that is not listed changes nothing; adding a listed one moves it.
    a->SetEnabled(false);
    a->RemoveFromManager();
    EXPECT_EQ((std::vector<const LightProbeGroup*>{b}), Listed());
    b->AddToManager();
    EXPECT_EQ((std::vector<const LightProbeGroup*>{b}), Listed());
    a->SetEnabled(true);

    // A deactivated game object takes its group out; a destroyed group leaves.
    b->GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ((std::vector<const LightProbeGroup*>{a}), Listed());
    b->GetGameObject().Activate();
    EXPECT_EQ((std::vector<const LightProbeGroup*>{a, b}), Listed());
    DestroyObjectHighLevel(&a->GetGameObject());
    m_Objects.erase(m_Objects.begin());
    EXPECT_EQ((std::vector<const LightProbeGroup*>{b}), Listed());
}

TEST_F(LightProbeGroupTest, TheStoredFormIsTheBehavioursAlone)
{
    LightProbeGroup* group = static_cast<LightProbeGroup*>(MakeObject(kLightProbeGroupClassID));
    StoredObject stored = StoreObject(*group);
    EXPECT_STREQ("LightProbeGroup", stored.tree.Root().Type());
    std::vector<std::string> fields;
    for (TypeTreeIterator child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled"}), fields);
    LightProbeGroup* read = static_cast<LightProbeGroup*>(MakeObject(kLightProbeGroupClassID));
    EXPECT_TRUE(ReadStreamed(*read, stored.bytes));
    EXPECT_TRUE(ReadTolerantly(*read, stored));
}

TEST_F(LightProbeGroupTest, DuplicatePositionsKeepTheFirstOfEachRunInOrder)
{
    // 0.04 apart: the second goes, and so does the third (0.04 from the dropped second).
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(0, 0, 0)}), Kept({Vector3f(0, 0, 0), Vector3f(0.04f, 0, 0), Vector3f(0.08f, 0, 0)}));
    // 0.05 x 0.05 in single precision is not below the tolerance.
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(0.05f, 0, 0)}), Kept({Vector3f(0, 0, 0), Vector3f(0.05f, 0, 0)}));
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(1, 0, 0), Vector3f(0, 1, 0)}),
              Kept({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0.01f, 0.01f), Vector3f(0, 1, 0)}));
    EXPECT_TRUE(Kept({}).empty());
    dynamic_array<Vector3f> output(kMemTempAlloc);
    output.push_back(Vector3f(1, 1, 1));
    LightProbeUtils::RemoveDuplicateLightProbePositions(nullptr, -3, output);
    EXPECT_TRUE(output.empty());
    // 10,000 copies of one position leave one.
    std::vector<Vector3f> same(10000, Vector3f(2, 3, 4));
    EXPECT_EQ(1u, Kept(same).size());
}
