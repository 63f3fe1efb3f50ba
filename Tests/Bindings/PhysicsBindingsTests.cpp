// The 3D physics module's internal calls: one table registered by the module's
// callback, in the module's class order, with the calls not built yet raising.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Bindings/BindingsTestSupport.h"

class PhysicsBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST_F(PhysicsBindings, TheModuleRegistersItsWholeTableInClassOrder)
{
    // The classes in the table's order with the number of calls of each.
    const std::vector<std::pair<std::string, int>> expected = {
        {"VezodEngine.Physics", 33},          {"VezodEngine.ContactPoint", 1},    {"VezodEngine.Rigidbody", 66},
        {"VezodEngine.Joint", 18},            {"VezodEngine.HingeJoint", 14},     {"VezodEngine.SpringJoint", 8},
        {"VezodEngine.CharacterJoint", 20},   {"VezodEngine.ConfigurableJoint", 62}, {"VezodEngine.ConstantForce", 8},
        {"VezodEngine.Collider", 14},         {"VezodEngine.BoxCollider", 4},     {"VezodEngine.SphereCollider", 4},
        {"VezodEngine.CapsuleCollider", 8},   {"VezodEngine.MeshCollider", 4},    {"VezodEngine.RaycastHit", 1},
        {"VezodEngine.PhysicMaterial", 15},   {"VezodEngine.WheelCollider", 30},  {"VezodEngine.CharacterController", 19},
        {"VezodEngine.Cloth", 42}};
    std::vector<std::string> table;
    for (const ManifestRow& row : BindingsManifest())
    {
        if (row.exporter == "ExportDynamicsBindings")
            table.push_back(row.name);
    }
    ASSERT_EQ(371u, table.size());
    std::vector<std::pair<std::string, int>> runs;
    for (const std::string& name : table)
    {
        std::string klass = name.substr(0, name.find("::"));
        if (runs.empty() || runs.back().first != klass)
            runs.emplace_back(klass, 0);
        ++runs.back().second;
    }
    EXPECT_EQ(expected, runs);

    // Registered once each, consecutively and in table order.
    const std::vector<const char*>& names = GetRegisteredInternalCallNames();
    size_t first = names.size();
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (table.front() == names[i])
        {
            first = i;
            break;
        }
    }
    ASSERT_LE(first + table.size(), names.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i], names[first + i]) << i;
}

TEST_F(PhysicsBindings, ACallOfALaterPartRaisesNamingItself)
{
    MonoMethod* method = mono_class_get_method_from_name(EngineClass("RaycastHit"), "INTERNAL_CALL_CalculateRaycastTexCoord", 0);
    ASSERT_NE(nullptr, method);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, nullptr, &exception);
    EXPECT_EQ("NotImplementedException:VezodEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord is not implemented in this player", DescribeException(exception));
}
