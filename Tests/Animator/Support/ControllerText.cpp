#include "Tests/Animator/Support/ControllerText.h"

#include <sstream>
#include <vector>

#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"

namespace animatortest
{
namespace
{
void Name(std::map<uint32_t, std::string>& tos, const std::string& name)
{
    if (!name.empty())
        tos.insert(std::make_pair(kinetra::processCRC32(name.c_str()), name));
}

// The names BuiltMachine forms its identifiers from.
void NameMachine(std::map<uint32_t, std::string>& tos, const statemachinetext::Description& d)
{
    for (const auto& p : d.parameters)
        Name(tos, p.first);
    for (const kinetratest::StateSpec& s : d.spec.states)
    {
        Name(tos, s.name);
        Name(tos, "Base." + s.name);
        Name(tos, "Base Layer.Base." + s.name);
        Name(tos, s.tag);
        for (const kinetratest::TransitionSpec& t : s.transitions)
        {
            Name(tos, t.name);
            Name(tos, "Base." + s.name + " -> " + t.name);
        }
    }
    for (const kinetratest::TransitionSpec& t : d.spec.anyState)
    {
        Name(tos, t.name);
        Name(tos, "Any -> " + t.name);
    }
    for (const kinetratest::SelectorSpec& s : d.spec.selectors)
        Name(tos, s.fullPath);
}
}  // namespace

std::unique_ptr<TextController> ControllerFromText(const std::string& text)
{
    std::unique_ptr<TextController> result(new TextController());
    std::istringstream in(text);
    result->description = statemachinetext::ReadDescription(in);
    const statemachinetext::Description& d = result->description;
    kinetra::memory::Allocator& alloc = result->alloc;

    std::vector<uint32_t> types;
    for (const auto& p : d.parameters)
        types.push_back(p.second);
    kinetra::ValueArrayConstant* values = kinetra::CreateValueArrayConstant(types.data(), uint32_t(types.size()), alloc);
    for (uint32_t i = 0; i < d.parameters.size(); ++i)
        values->m_ValueArray[i].m_ID = kinetra::processCRC32(d.parameters[i].first.c_str());
    kinetra::ValueArray* defaults = kinetra::CreateValueArray(values, alloc);
    for (const auto& initial : d.initialValues)
    {
        const int32_t i = kinetra::FindValueIndex(values, kinetra::processCRC32(initial.first.c_str()));
        if (i < 0)
            continue;
        const kinetra::ValueConstant& value = values->m_ValueArray[i];
        if (value.m_Type == kinetra::kFloatType)
            defaults->m_FloatValues[value.m_Index] = initial.second;
        else if (value.m_Type == kinetra::kInt32Type)
            defaults->m_IntValues[value.m_Index] = int32_t(initial.second);
        else
            defaults->m_BoolValues[value.m_Index] = initial.second != 0.0f;
    }

    result->machine.reset(new kinetratest::BuiltMachine(d.spec, alloc));
    kinetra::animation::LayerConstant* layer = kinetra::animation::CreateLayerConstant(0, 0, alloc);
    kinetra::statemachine::StateMachineConstant* machine = result->machine->m_Constant;
    result->constant = kinetra::animation::CreateControllerConstant(1, &layer, 1, &machine, values, defaults, alloc);
    NameMachine(result->tos, d);
    return result;
}

std::string RingControllerText(int states)
{
    std::ostringstream text;
    text << "param Speed float 0.5\nparam Reset trigger\n";
    for (int c = 0; c < 4; ++c)
        text << "clip " << (1.0f + 0.25f * float(c)) << "\n";
    // Every tenth state plays faster, every seventh starts off its cycle.
    for (int s = 0; s < states; ++s)
        text << "state S" << s << (s % 10 == 5 ? " speed 1.5" : "") << (s % 7 == 3 ? " cycle 0.25" : "") << "\n  tree 0\n    1d Speed 1,2 0," << (1 + s % 3) << "\n    leaf " << s % 4 << "\n    leaf "
             << (s + 1) % 4 << "\n  end\n";
    for (int s = 0; s < states; ++s)
        text << "transition S" << s << " S" << (s + 1) % states << " duration 0.2 gt Speed " << (0.1f * float(s % 9 + 1)) << "\n";
    text << "transition any S0 duration 0.1 if Reset\ndefault S0\n";
    return text.str();
}
}  // namespace animatortest
