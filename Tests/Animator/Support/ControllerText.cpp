/*
 * Turns a state-machine text into a controller blob, and writes the text of a large ring-shaped
 * controller. ControllerFromText lifts the "layer" lines out, lets the machine's reader parse the
 * rest, then builds parameter values, defaults, the machine and the layers, and ties them together
 * in the controller constant last because it takes all the others as arguments. Everything is
 * allocated from the allocator inside the returned TextController, so the constant must not
 * outlive that object. Along the way the strings behind the hashed identifiers are collected in
 * its tos map.
 */
#include "Tests/Animator/Support/ControllerText.h"

#include <sstream>
#include <vector>

#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"

namespace animatortest
{
namespace
{
// Keyed by the CRC-32 of the name. An empty name adds no entry, and insert keeps the first name
// stored under a hash, so repeated names do no harm.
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
        // A state "Run" with a transition "stop" yields "Run", "Base.Run", "Base Layer.Base.Run",
        // its tag, "stop" and "Base.Run -> stop".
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
// One parsed layer line. The line number is kept because the motion set can be checked against the
// machine only after the whole text has been read, and that error must still name its line.
struct LayerText
{
    std::string name;
    int line = 0;
    uint32_t motionSet = 0;
    bool additive = false;
    bool timing = false;
    float weight = 0.0f;
};

// Takes the "layer" lines out of the text (the machine's reader knows none),
// keeping their places as blank lines so that faults still name the line.
std::string TakeLayers(const std::string& text, std::vector<LayerText>& layers)
{
    std::istringstream in(text);
    std::string kept, line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        // Only the part before a '#' is parsed; without one, find gives npos and substr takes the
        // whole line. Lines that are not layers are passed on below with their remarks intact.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        if (!(words >> word) || word != "layer")
        {
            kept += line + "\n";
            continue;
        }
        LayerText layer;
        layer.line = number;
        // Motion set 0 is refused here because the first layer, made in ControllerFromText,
        // already plays it.
        if (!(words >> layer.name >> word) || word != "synced" || !(words >> layer.motionSet) || layer.motionSet == 0)
            statemachinetext::Fail(number, "a layer needs a name, then \"synced\" and a motion set from 1");
        while (words >> word)
        {
            if (word == "additive")
                layer.additive = true;
            else if (word == "timing")
                layer.timing = true;
            else if (word == "weight")
                layer.weight = statemachinetext::ToFloat(number, (words >> word) ? word : std::string());
            else
                statemachinetext::Fail(number, "unknown layer setting \"" + word + "\" (additive, timing, weight W)");
        }
        layers.push_back(layer);
        kept += "\n";
    }
    return kept;
}
}  // namespace

std::unique_ptr<TextController> ControllerFromText(const std::string& text)
{
    std::unique_ptr<TextController> result(new TextController());
    std::vector<LayerText> synced;
    std::istringstream in(TakeLayers(text, synced));
    result->description = statemachinetext::ReadDescription(in);
    const statemachinetext::Description& d = result->description;
    kinetra::memory::Allocator& alloc = result->alloc;

    std::vector<uint32_t> types;
    for (const auto& p : d.parameters)
        types.push_back(p.second);
    kinetra::ValueArrayConstant* values = kinetra::CreateValueArrayConstant(types.data(), uint32_t(types.size()), alloc);
    // The values were created in the order of d.parameters, so index i names the same parameter in
    // both.
    for (uint32_t i = 0; i < d.parameters.size(); ++i)
        values->m_ValueArray[i].m_ID = kinetra::processCRC32(d.parameters[i].first.c_str());
    kinetra::ValueArray* defaults = kinetra::CreateValueArray(values, alloc);
    for (const auto& initial : d.initialValues)
    {
        const int32_t i = kinetra::FindValueIndex(values, kinetra::processCRC32(initial.first.c_str()));
        // An initial value whose name matches no parameter is skipped without an error.
        if (i < 0)
            continue;
        // Each type has its own array of defaults, so the slot is value.m_Index and not i. Int
        // values are cut to whole numbers (2.9 becomes 2), and types other than float and int32
        // are stored as a bool that is true for anything but 0.
        const kinetra::ValueConstant& value = values->m_ValueArray[i];
        if (value.m_Type == kinetra::kFloatType)
            defaults->m_FloatValues[value.m_Index] = initial.second;
        else if (value.m_Type == kinetra::kInt32Type)
            defaults->m_IntValues[value.m_Index] = int32_t(initial.second);
        else
            defaults->m_BoolValues[value.m_Index] = initial.second != 0.0f;
    }

    result->machine.reset(new kinetratest::BuiltMachine(d.spec, alloc));
    std::vector<kinetra::animation::LayerConstant*> layers(1, kinetra::animation::CreateLayerConstant(0, 0, alloc));
    // A text names no avatar masks: every layer may move the whole body.
    layers[0]->m_BodyMask = kinetra::human::FullBodyMask();
    for (const LayerText& text : synced)
    {
        // With two motion sets in the machine, 1 is the only number a synced layer can use: 2
        // fails here and 0 has failed in TakeLayers.
        if (text.motionSet >= d.spec.motionSets)
            statemachinetext::Fail(text.line, "layer " + text.name + " plays a motion set the machine lacks");
        kinetra::animation::LayerConstant* layer = kinetra::animation::CreateLayerConstant(0, text.motionSet, alloc);
        layer->m_BodyMask = kinetra::human::FullBodyMask();
        layer->m_Binding = kinetra::processCRC32(text.name.c_str());
        layer->m_LayerBlendingMode = text.additive ? 1 : 0;
        layer->m_DefaultWeight = text.weight;
        layer->m_SyncedLayerAffectsTiming = text.timing;
        layers.push_back(layer);
        Name(result->tos, text.name);
    }
    kinetra::statemachine::StateMachineConstant* machine = result->machine->m_Constant;
    // The machine count is 1 however many layers there are: the synced layers share the first
    // layer's machine and differ in their motion set.
    result->constant =
        kinetra::animation::CreateControllerConstant(uint32_t(layers.size()), layers.data(), 1, &machine, values, defaults, alloc);
    NameMachine(result->tos, d);
    return result;
}

// Needs at least one state, since the closing lines name S0 as target and default. S4, for
// example, blends clips 0 and 1 (4 % 4 and 5 % 4) with thresholds 0 and 2 (1 + 4 % 3).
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
    // The remainder sends the last state back to S0. Thresholds run from 0.1 to 0.9 and repeat
    // every nine states: S4 gets 0.5, S9 gets 0.1 again.
    for (int s = 0; s < states; ++s)
        text << "transition S" << s << " S" << (s + 1) % states << " duration 0.2 gt Speed " << (0.1f * float(s % 9 + 1)) << "\n";
    text << "transition any S0 duration 0.1 if Reset\ndefault S0\n";
    return text.str();
}
}  // namespace animatortest
