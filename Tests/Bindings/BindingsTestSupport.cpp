/*
 * Starts one scripted engine per process on first use and lets tests reach it through class
 * lookups, managed probe calls and newly made engine objects. The class lookups and object makers
 * that need the runtime start it themselves, so a test may call them in any order, while file and
 * bundle loading also needs the separate persistence start. Results of managed code come back as
 * plain strings, with failures turned into marker text a test can compare. The tab-separated
 * tables read here are the expected side of the registration checks.
 */
#include "Tests/Bindings/BindingsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Sprites/BillboardAsset.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"

namespace
{
// Null until a start succeeds, so a failed start is tried again by the next caller.
MonoManager* s_BindingsManager = nullptr;

}  // namespace

// The fatal assertion returns from this function only; callers carry on after it, so the manager
// can still be null at that point.
void StartBindingsRuntime()
{
    if (s_BindingsManager != nullptr)
        return;
    std::string error;
    s_BindingsManager = StartScriptedEngineForTools(VEZOD_BINDINGS_TEST_DATA, error);
    ASSERT_NE(nullptr, s_BindingsManager) << error;
}

MonoManager& BindingsScriptManager()
{
    StartBindingsRuntime();
    return *s_BindingsManager;
}

MonoClass* EngineClass(const char* name, const char* nameSpace)
{
    return BindingsScriptManager().GetMonoClassWithAssemblyName(name, nameSpace, "VezodEngine.dll");
}

MonoClass* ProbeClass(const char* name)
{
    return BindingsScriptManager().GetMonoClassWithAssemblyName(name, "BindingProbes", "Assembly-CSharp.dll");
}

MonoObject* TypeObjectOf(MonoClass* klass)
{
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

// Gives "Class:message", or an empty string for no exception; a NullReferenceException with an
// empty message becomes "NullReferenceException:".
std::string DescribeException(MonoObject* exception)
{
    if (exception == nullptr)
        return "";
    MonoClass* klass = mono_object_get_class(exception);
    // Looked up on the base exception class, which declares the property, so the same lookup
    // serves derived exceptions.
    MonoProperty* messageProperty = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoObject* message = mono_property_get_value(messageProperty, exception, nullptr, nullptr);
    char* text = message != nullptr ? mono_string_to_utf8(reinterpret_cast<MonoString*>(message)) : nullptr;
    std::string result = std::string(mono_class_get_name(klass)) + ":" + (text != nullptr ? text : "");
    mono_free(text);
    return result;
}

// The probe is found by name and by a parameter count of exactly 2, so it must declare both
// parameters even when the test passes fewer objects. It must also return a string, because the
// result is cast without a check.
std::string CallProbe(const char* method, MonoObject* first, MonoObject* second)
{
    MonoMethod* target = mono_class_get_method_from_name(ProbeClass("Calls"), method, 2);
    EXPECT_NE(nullptr, target) << method;
    if (target == nullptr)
        return "<missing>";
    void* args[2] = {first, second};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, args, &exception);
    // The exception is tested before the result, so a throwing probe reports its exception rather
    // than "<null>".
    if (exception != nullptr)
        return "<exception>" + DescribeException(exception);
    if (result == nullptr)
        return "<null>";
    char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
    // Copied first because the converted text belongs to Mono and is released on the next line.
    std::string copy = text;
    mono_free(text);
    return copy;
}

Vezod::GameObject& NewGameObject(const char* name)
{
    StartBindingsRuntime();
    return *MonoCreateGameObject(name);
}

Vezod::GameObject& NewProbeObject(const char* name)
{
    Vezod::GameObject& gameObject = NewGameObject(name);
    EXPECT_NE(nullptr, MonoAddComponentWithType(gameObject, TypeObjectOf(ProbeClass("Probe"))));
    return gameObject;
}

void RunDelayedCalls()
{
    GetDelayedCallManager()->Update(1);
    GetDelayedCallManager()->Update(2);
}

void StartBindingsPersistence()
{
    StartBindingsRuntime();
    static bool s_Started = false;
    if (s_Started)
        return;
    // Set before the three steps below, which therefore run at most once per process.
    s_Started = true;
    InitializeAsyncReadManager();
    InitPathNamePersistentManager();
    GetFileSystem().MountMemoryFileSystem();
}

Texture2D* NewTexture2D(const char* name, int width, int height)
{
    StartBindingsRuntime();
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName(name);
    texture->InitTexture(width, height, kTexFormatARGB32, 0, 1, -1, 0);
    return texture;
}

// A file that can't be opened gives an empty table, not an error, so callers have to check for
// rows. Empty fields in the middle of a line are kept but one after a final tab is dropped:
// "a<tab><tab>b" gives three fields, "a<tab>" gives one.
std::vector<std::vector<std::string>> ReadTable(const char* path)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t'))
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// Finds the table's first name, which must be registered exactly once, then compares the following
// names one by one. Other calls may come before or after the block, but not inside it.
void ExpectRegisteredOnceInOrder(const std::vector<std::string>& table)
{
    ASSERT_FALSE(table.empty());
    const std::vector<const char*>& registered = GetRegisteredInternalCallNames();
    std::vector<size_t> starts;
    for (size_t i = 0; i < registered.size(); ++i)
    {
        if (table.front() == registered[i])
            starts.push_back(i);
    }
    ASSERT_EQ(1u, starts.size());
    // Keeps the loop below inside the list: a table of 3 names starting at index 10 of 12 stops
    // here, since 13 exceeds 12.
    ASSERT_LE(starts[0] + table.size(), registered.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i], registered[starts[0] + i]) << i;
}

const std::vector<ManifestRow>& BindingsManifest()
{
    static std::vector<ManifestRow> rows;
    // Filled on first use and shared afterwards; a read that yields no rows is repeated on the
    // next call.
    if (rows.empty())
    {
        for (const std::vector<std::string>& fields : ReadTable(VEZOD_BINDINGS_MANIFEST_FILE))
        {
            EXPECT_EQ(6u, fields.size());
            // A row without exactly six fields fails the running test and is left out, which keeps
            // the indexing below in range.
            if (fields.size() == 6)
                rows.push_back({fields[0], fields[1], fields[2], fields[3] == "static", fields[4], fields[5]});
        }
    }
    return rows;
}

// Width 2, height 4, bottom -1; two images, the second stored rotated; a unit
// square cut out as two triangles.
BillboardAsset& MakeSquareBillboard()
{
    BillboardAsset* asset = static_cast<BillboardAsset*>(Object::Produce(kBillboardAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
    asset->Reset();
    asset->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    asset->SetWidth(2);
    asset->SetHeight(4);
    asset->SetBottom(-1);
    // The two arrays run in parallel: entry i of one describes the same image as entry i of the
    // other, so they must grow together.
    dynamic_array<Vector4f> uv(kMemTempAlloc);
    dynamic_array<uint8_t> rotated(kMemTempAlloc);
    uv.push_back(Vector4f(0, 0, 0.5f, 1));
    rotated.push_back(0);
    uv.push_back(Vector4f(0.5f, 0, 0.5f, 1));
    rotated.push_back(1);
    asset->SetImages(uv, rotated);
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
        vertices.push_back(v);
    asset->SetVertices(vertices);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    // Both triangles share the diagonal from vertex 0 to vertex 2, and each index must stay below
    // the four vertices pushed above.
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(i);
    asset->SetIndices(indices);
    return *asset;
}
