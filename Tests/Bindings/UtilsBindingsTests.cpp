// Hash128 text forms, the HTML colour parser with its 22 names, the log writer
// and AsyncOperation's reference and receiver rules.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Bindings/Generated/ExportColorUtilityBindings.h"
#include "Runtime/Bindings/Generated/ExportUtilsBindings.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Probe arguments travel as MonoObject pointers, hence the cast of the new managed string.
MonoObject* UtilsText(const char* text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}

// For tests that call the exported binding functions directly instead of going through a script. A
// null text becomes a null managed string, which is how the null case of the hash parser is
// reached.
ICallString UtilsString(const char* text)
{
    return ICallString(text != nullptr ? mono_string_new(mono_domain_get(), text) : nullptr);
}

// An operation half-way through, remembering its settings and its deletion.
class UtilsTestOperation : public AsyncOperation
{
public:
    // The flag is held by reference and must outlive the operation. It is the only way to see the
    // deletion, since the pointer itself cannot be used afterwards.
    explicit UtilsTestOperation(bool& deleted) : m_Deleted(deleted) {}
    ~UtilsTestOperation() override { m_Deleted = true; }
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.25f; }
    int GetPriority() override { return m_Priority; }
    // Any value is stored, negative ones too, so the error about negative priorities that the test
    // expects cannot come from here.
    void SetPriority(int priority) override { m_Priority = priority; }
    bool GetAllowSceneActivation() override { return m_Allow; }
    void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }

private:
    bool& m_Deleted;
    int m_Priority = 0;
    bool m_Allow = true;
};
}  // namespace

class UtilsBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST_F(UtilsBindings, HashTextIsTheBytesInMemoryOrderAndShortTextLeavesZeroes)
{
    // The first word is 1 and its lowest byte comes first in memory, so the text starts with 01
    // and the other 15 bytes give 30 zeroes.
    MonoString* text = Hash128_CUSTOM_Internal_Hash128ToString(1, 0, 0, 0);
    EXPECT_EQ("01" + std::string(30, '0'), ICallString(text).AsUTF8());
    // One hash is reused for all the parses, so each must overwrite what the last one left: the
    // null text at the end has to clear the 0xAB00 of the parse before it.
    Hash128 parsed;
    // 31 characters: 15 whole pairs; the last byte stays 0.
    Hash128_CUSTOM_Parse(UtilsString("0102030405060708090a0b0c0d0e0ff"), parsed);
    EXPECT_EQ(0x04030201u, parsed.hashData.u32[0]);
    // Bytes 12 to 15 are 0d, 0e, 0f and the unfilled 00; read as a little-endian word they make
    // 0x000f0e0d.
    EXPECT_EQ(0x000f0e0du, parsed.hashData.u32[3]);
    // Not-hex characters count as 0; upper case is read too.
    Hash128_CUSTOM_Parse(UtilsString("zZAB"), parsed);
    // The pair zZ gives byte 0 the value 0 and AB goes to byte 1, hence 0xAB00.
    EXPECT_EQ(0xAB00u, parsed.hashData.u32[0]);
    Hash128_CUSTOM_Parse(UtilsString(nullptr), parsed);
    EXPECT_EQ(0u, parsed.hashData.u32[0] | parsed.hashData.u32[1] | parsed.hashData.u32[2] | parsed.hashData.u32[3]);
    // The same 31 characters through a script print with the missing byte as 00. The five digits
    // of the colour fit no accepted length, so it answers False and opaque white.
    EXPECT_EQ("0102030405060708090a0b0c0d0e0f00,True,True|False,1,1,1,1",
              CallProbe("HashAndColour", UtilsText("0102030405060708090a0b0c0d0e0ff"), UtilsText("#12345")));
}

TEST_F(UtilsBindings, HtmlColoursByDigitsAndByTheTwentyTwoNames)
{
    // Short forms double each digit, so the 8 of #F008 is 0x88 = 136, while #10203080 gives alpha
    // 0x80 = 128. Without alpha digits the colour is opaque. Names match whole and in either case:
    // RED parses, reddish does not. Every refused text expects opaque white.
    const struct
    {
        const char* text;
        bool parsed;
        ColorRGBA32 colour;
    } cases[] = {
        {"#F00", true, ColorRGBA32(255, 0, 0, 255)},
        {"#F008", true, ColorRGBA32(255, 0, 0, 136)},
        {"#102030", true, ColorRGBA32(16, 32, 48, 255)},
        {"#10203080", true, ColorRGBA32(16, 32, 48, 128)},
        {"#12345", false, ColorRGBA32(255, 255, 255, 255)},
        {"#1234567890", false, ColorRGBA32(255, 255, 255, 255)},
        {"#12G", false, ColorRGBA32(255, 255, 255, 255)},
        {"#", false, ColorRGBA32(255, 255, 255, 255)},
        {"RED", true, ColorRGBA32(255, 0, 0, 255)},
        {"reddish", false, ColorRGBA32(255, 255, 255, 255)},
        {"", false, ColorRGBA32(255, 255, 255, 255)},
        {"red", true, ColorRGBA32(255, 0, 0, 255)},
        {"cyan", true, ColorRGBA32(0, 255, 255, 255)},
        {"blue", true, ColorRGBA32(0, 0, 255, 255)},
        {"darkblue", true, ColorRGBA32(0, 0, 160, 255)},
        {"lightblue", true, ColorRGBA32(173, 216, 230, 255)},
        {"purple", true, ColorRGBA32(128, 0, 128, 255)},
        {"yellow", true, ColorRGBA32(255, 255, 0, 255)},
        {"lime", true, ColorRGBA32(0, 255, 0, 255)},
        {"fuchsia", true, ColorRGBA32(255, 0, 255, 255)},
        {"white", true, ColorRGBA32(255, 255, 255, 255)},
        {"silver", true, ColorRGBA32(192, 192, 192, 255)},
        {"grey", true, ColorRGBA32(128, 128, 128, 255)},
        {"black", true, ColorRGBA32(0, 0, 0, 255)},
        {"orange", true, ColorRGBA32(255, 165, 0, 255)},
        {"brown", true, ColorRGBA32(165, 42, 42, 255)},
        {"maroon", true, ColorRGBA32(128, 0, 0, 255)},
        {"green", true, ColorRGBA32(0, 128, 0, 255)},
        {"olive", true, ColorRGBA32(128, 128, 0, 255)},
        {"navy", true, ColorRGBA32(0, 0, 128, 255)},
        {"teal", true, ColorRGBA32(0, 128, 128, 255)},
        {"aqua", true, ColorRGBA32(0, 255, 255, 255)},
        {"magenta", true, ColorRGBA32(255, 0, 255, 255)},
    };
    for (const auto& c : cases)
    {
        // No row expects 1, 2, 3, 4, so a parser that left its output untouched would fail, on the
        // refused texts as well.
        ColorRGBA32 colour(1, 2, 3, 4);
        EXPECT_EQ(c.parsed, ColorUtility_CUSTOM_DoTryParseHtmlColor(UtilsString(c.text), colour) != 0) << c.text;
        EXPECT_TRUE(c.colour.r == colour.r && c.colour.g == colour.g && c.colour.b == colour.b && c.colour.a == colour.a) << c.text;
    }
    // An empty text gives the all-zero hash. The alpha 0x80 reaches the script as 128 / 255 =
    // 0.50196.
    EXPECT_EQ("00000000000000000000000000000000,False,True|True,1,0,0,0.501960813999176",
              CallProbe("HashAndColour", UtilsText(""), UtilsText("#FF000080")));
}

TEST_F(UtilsBindings, TheLogWriterWritesTextAsIsAndNothingForNull)
{
    LogCapture capture;
    EXPECT_EQ("none", CallProbe("LogWriter", UtilsText("no line end")));
    EXPECT_EQ("none", CallProbe("LogWriter"));
    // The comparison is exact: a line end added to the first text, or anything written by the
    // second call, would fail it.
    EXPECT_EQ("no line end", capture.Console());
}

TEST_F(UtilsBindings, AnOperationIsReleasedOnceAndThenRaisesGetRef)
{
    bool deleted = false;
    UtilsTestOperation* operation = new UtilsTestOperation(deleted);
    // This is the test's own reference, raising the count to 2. Without it the script's release
    // would delete the operation, and the count could not be read below.
    operation->Retain();
    MonoObject* managed = mono_object_new(mono_domain_get(), EngineClass("AsyncOperation"));
    // The managed object now stands for the reference the operation was created with; storing the
    // pointer does not add another.
    Bindings::SetIntPtrFieldOf(managed, operation);
    LogCapture capture;
    EXPECT_EQ("False,0.25,True|3,0,False|NullReferenceException:GetRef,NullReferenceException:GetRef,NullReferenceException:GetRef",
              CallProbe("OperationState", managed));
    // The negative priority is logged before the receiver is looked at, both times.
    ASSERT_EQ(2u, capture.Errors().size());
    EXPECT_EQ("Priority can't be set to negative value", capture.Errors()[1]);
    // The release also empties the managed object's pointer, which is why the later calls raise
    // GetRef instead of reaching the operation.
    EXPECT_EQ(nullptr, Bindings::IntPtrFieldOf(managed));
    EXPECT_EQ(1, operation->GetRefCount()) << "the managed reference was given back exactly once";
    EXPECT_FALSE(deleted);
    // The last reference goes here, so only the flag may be looked at afterwards.
    operation->Release();
    EXPECT_TRUE(deleted);
}

TEST_F(UtilsBindings, EveryGICallIsQuietAndSynchronousModeReachesTheRuntimeManager)
{
    LogCapture capture;
    // The realtime GI manager and its debug overlay register at start-up, so
    // the synchronous mode the script sets is kept, and the overlay cycles
    // (playing after the pause) with the texture type the script chose.
    EXPECT_EQ("True,True,False,Irradiance", CallProbe("GlobalIllumination"));
    // All captured entries are checked, not just the errors, so a mere warning from one of the
    // calls fails the test too.
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(UtilsBindings, ScriptsTuneTheGISettingsWithoutRealtimeGI)
{
    LightmapSettings* settings =
        static_cast<LightmapSettings*>(Object::Produce(kLightmapSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, settings);
    settings->Reset();
    // A scale other than the default 1 shows that the script's first read comes from this object.
    // The second value, 1, is the threshold left by Reset.
    settings->GetGISettings().m_IndirectOutputScale = 0.75f;
    // The script names no settings object; its calls find this one through the manager context.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
    EXPECT_EQ("0.75,1,2.5,0.125", CallProbe("GISettingsValues"));
    // The values the script wrote are read on the native side as well, so a binding that merely
    // remembered them would not pass.
    EXPECT_EQ(2.5f, settings->GetGISettings().m_IndirectOutputScale);
    EXPECT_EQ(0.125f, settings->GetGISettings().m_TemporalCoherenceThreshold);
    // The context must let go of the settings before they are destroyed, or it would keep a
    // dangling pointer. Emptying it also sets up the second half of the test.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    DestroySingleObject(settings);

    // Before any scene brought lightmap settings: the defaults, and writes go nowhere.
    LogCapture capture;
    // The same probe wrote 2.5 and 0.125 above; here both read back as 1, so the writes were
    // dropped, and without an error.
    EXPECT_EQ("1,1,1,1", CallProbe("GISettingsValues"));
    EXPECT_TRUE(capture.Errors().empty());
}

TEST_F(UtilsBindings, ThePlayerHasNoCrashReports)
{
    EXPECT_EQ("0,0,True,False", CallProbe("CrashReports"));
}
