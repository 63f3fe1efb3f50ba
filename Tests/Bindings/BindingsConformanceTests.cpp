// The engine assembly, the signature tables and the registration agree: every
// internal call the assembly declares resolves, the registered names are the
// tables' names, and each class registers the number of calls the registration
// table gives it.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
std::string ClassOf(const std::string& name)
{
    return name.substr(0, name.find("::"));
}

// "Namespace.Outer/Inner" of a class, as registered names write it.
std::string FullClassName(MonoClass* klass)
{
    std::string name = mono_class_get_name(klass);
    MonoClass* outer = mono_class_get_nesting_type(klass);
    if (outer != nullptr)
        return FullClassName(outer) + "/" + name;
    std::string nameSpace = mono_class_get_namespace(klass);
    return nameSpace.empty() ? name : nameSpace + "." + name;
}
}  // namespace

class BindingsConformance : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST_F(BindingsConformance, EveryInternalCallOfTheEngineAssemblyResolves)
{
    MonoImage* image = mono_assembly_get_image(mono_image_get_assembly(mono_class_get_image(EngineClass("Object"))));
    int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    std::set<std::string> declared;
    std::vector<std::string> unresolved;
    for (int row = 1; row < types; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (row + 1));
        if (klass == nullptr || mono_class_is_generic(klass))
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementationFlags = 0;
            mono_method_get_flags(method, &implementationFlags);
            if ((implementationFlags & kInternalCallImplementationFlag) == 0)
                continue;
            std::string name = FullClassName(klass) + "::" + mono_method_get_name(method);
            declared.insert(name);
            if (mono_lookup_internal_call(method) == nullptr)
                unresolved.push_back(name);
        }
    }
    EXPECT_TRUE(unresolved.empty()) << unresolved.size() << " unresolved, first " << unresolved.front();
    // And the other way round: every name of the tables is declared by the assembly.
    std::vector<std::string> undeclared;
    for (const ManifestRow& row : BindingsManifest())
    {
        if (declared.count(row.name) == 0)
            undeclared.push_back(row.name);
    }
    EXPECT_TRUE(undeclared.empty()) << undeclared.size() << " not declared, first " << undeclared.front();
}

TEST_F(BindingsConformance, TheRegisteredNamesAreTheTablesNames)
{
    std::set<std::string> manifest;
    std::set<std::string> manifestClasses;
    for (const ManifestRow& row : BindingsManifest())
    {
        manifest.insert(row.name);
        manifestClasses.insert(ClassOf(row.name));
    }
    std::set<std::string> registered;
    for (const char* name : GetRegisteredInternalCallNames())
    {
        // Test probes and module units register calls of other classes.
        if (manifestClasses.count(ClassOf(name)) != 0)
            registered.insert(name);
    }
    EXPECT_EQ(manifest, registered);
}

TEST_F(BindingsConformance, EachClassRegistersTheRegistrationTablesCount)
{
    std::map<std::string, int> expected;
    for (const std::vector<std::string>& fields : ReadTable(VEZOD_BINDINGS_EXPECTED_COUNTS_FILE))
        expected[fields[0]] = std::stoi(fields[1]);
    ASSERT_EQ(115u, expected.size());
    std::map<std::string, std::set<std::string>> registered;
    for (const char* name : GetRegisteredInternalCallNames())
    {
        if (expected.count(ClassOf(name)) != 0)
            registered[ClassOf(name)].insert(name);
    }
    int total = 0;
    for (const auto& entry : expected)
    {
        EXPECT_EQ(entry.second, static_cast<int>(registered[entry.first].size())) << entry.first;
        total += static_cast<int>(registered[entry.first].size());
    }
    EXPECT_EQ(1651, total);
}

// The crash-report exporter runs twice from the table; its names are registered
// twice without changing anything, and the flare-layer exporter registers nothing.
TEST_F(BindingsConformance, TheCrashReportNamesAreRegisteredTwice)
{
    int crashReport = 0;
    for (const char* name : GetRegisteredInternalCallNames())
        crashReport += ClassOf(name) == "VezodEngine.CrashReport" ? 1 : 0;
    EXPECT_EQ(6, crashReport);
}
