// VezodEngine.ReflectionProbe from a script: the box through size, centre and
// bounds, the plain fields, the time-slicing setter, textures, RenderProbe with
// the probe's own slicing mode, and a destroyed receiver.
#include <gtest/gtest.h>

#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
class ReflectionProbeBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST_F(ReflectionProbeBindings, ScriptsSetTheBoxFieldsAndScheduleRenders)
{
    Vezod::GameObject& object = NewGameObject("Probe");
    std::string error;
    ReflectionProbe* probe = static_cast<ReflectionProbe*>(AddComponent(object, kReflectionProbeClassID, nullptr, &error));
    ASSERT_NE(nullptr, probe) << error;
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(probe);
    const int pending = GetReflectionProbes().GetPendingJobCount();
    // Size (4, 6, -8) and centre (1, 0, 0): centre x 1, extents 2 and 4 (the
    // size's sign ignored); face by face, eight jobs queued once.
    EXPECT_EQ("1 2 4 0.5 2 3 True 0.75 IndividualFaces True Baked 128 render 0 finished False again True",
              CallProbe("ReflectionProbeCalls", wrapper));
    EXPECT_EQ(pending + ReflectionProbe::GetTimeSlicedJobCountPerProbe(), GetReflectionProbes().GetPendingJobCount());
    EXPECT_EQ(Vector3f(4, 6, -8), probe->m_BoxSize);
    EXPECT_EQ(ReflectionProbe::kSliceEachFace, probe->m_TimeSlicingMode);
    DestroyObjectHighLevel(&object);
    EXPECT_EQ(pending, GetReflectionProbes().GetPendingJobCount());
    EXPECT_EQ("null reference", CallProbe("DestroyedReflectionProbe", wrapper));
}
}  // namespace
