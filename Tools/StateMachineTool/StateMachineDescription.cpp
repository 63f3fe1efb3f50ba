/*
 * Parses the text line by line into a Description, keeping track of the current state, the current
 * selector and the tree being read. Inside a tree each line becomes a function that adds its node
 * to a TreeNodes later, when the finished tree is called. Transition lines are set aside and
 * resolved after the last line, while the other statements look up names and limits at once and so
 * depend on what came before them. A fault throws from wherever it is found, so the caller gets
 * either a whole Description or none.
 */
#include "Tools/StateMachineTool/StateMachineDescription.h"

#include <functional>
#include <sstream>

namespace statemachinetext
{
using namespace kinetratest;
namespace sm = kinetra::statemachine;

// Being noreturn, it can stand at the end of a function that must return a value, as in ToFloat
// and ReadNode.
[[noreturn]] void Fail(int line, const std::string& what)
{
    throw ParseError{"line " + std::to_string(line) + ": " + what};
}

// Empty parts in the middle are kept, but one after a final separator is not: "1,,2" gives three
// parts, "1,2," gives two and an empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

float ToFloat(int line, const std::string& text)
{
    try
    {
        size_t used = 0;
        const float value = std::stof(text, &used);
        // The whole word has to be used up: for "1.5x" stof stops after 3 of 4 characters, so the
        // word is refused. The words "nan" and "inf" do pass as numbers.
        if (used == text.size())
            return value;
    }
    catch (...)
    {
    }
    // Stands after the try block, since the catch above would swallow the ParseError if it were
    // thrown inside.
    Fail(line, "'" + text + "' is not a number");
}

// Reads a whole number from 0 up to but not including limit. A limit of 0 therefore refuses every
// value, as for a leaf when no clip has been declared yet.
uint32_t ToIndex(int line, const std::string& text, uint32_t limit, const char* what)
{
    const float value = ToFloat(line, text);
    // The negated test also refuses NaN, for which every comparison is false. The range is tested
    // before the cast, because converting a float that does not fit uint32_t is undefined. The
    // last test refuses fractions: 2.5 becomes 2, which is not equal to 2.5.
    if (!(value >= 0) || value >= float(limit) || float(uint32_t(value)) != value)
        Fail(line, std::string("no ") + what + " " + text);
    return uint32_t(value);
}


namespace
{
// Reads the condition and option words of a transition.
void ReadTransitionWords(int line, const std::vector<std::string>& words, size_t from, TransitionSpec& t,
                         std::vector<ConditionSpec>& conditions, const Description& d)
{
    // Looks only at the parameters read so far. That is all of them for transition lines, but a
    // "to" line of a selector needs its parameters declared above it.
    auto parameter = [&](size_t i) {
        if (i >= words.size())
            Fail(line, "a condition without its parameter");
        for (const auto& p : d.parameters)
            if (p.first == words[i])
                return words[i];
        Fail(line, "no parameter " + words[i]);
    };
    auto number = [&](size_t i) {
        if (i >= words.size())
            Fail(line, "'" + words[i - 1] + "' without its value");
        return ToFloat(line, words[i]);
    };
    static const std::map<std::string, uint32_t> kModes = {{"if", sm::kConditionModeIf},     {"ifnot", sm::kConditionModeIfNot},
                                                            {"gt", sm::kConditionModeGreater}, {"lt", sm::kConditionModeLess},
                                                            {"eq", sm::kConditionModeEquals},  {"ne", sm::kConditionModeNotEqual}};
    for (size_t i = from; i < words.size(); ++i)
    {
        const std::string& w = words[i];
        auto mode = kModes.find(w);
        if (mode != kModes.end())
        {
            // With "gt speed 0.5" at index 3, the name is taken from 4 and the threshold from 5,
            // and the loop then goes on at 6. "if" and "ifnot" take no value, so only the name is
            // skipped.
            ConditionSpec c{mode->second, parameter(i + 1), 0.0f};
            ++i;
            // Relies on the order of the mode constants: the four comparisons must not lie below
            // kConditionModeGreater, and "if" and "ifnot" must.
            if (mode->second >= sm::kConditionModeGreater)
                c.threshold = number(++i);
            conditions.push_back(c);
        }
        else if (w == "duration")
            t.duration = number(++i);
        else if (w == "offset")
            t.offset = number(++i);
        else if (w == "exit")
        {
            t.exitTime = number(++i);
            // A flag of its own keeps "exit 0" distinct from a transition without an exit time.
            t.hasExitTime = true;
        }
        else if (w == "interrupt")
        {
            if (++i >= words.size())
                Fail(line, "'interrupt' without its value");
            // The limit is exclusive, so 0 to 4 are accepted.
            t.interruptionSource = ToIndex(line, words[i], 5, "interruption source");
        }
        else if (w == "fixed")
            t.fixedDuration = true;
        else if (w == "unordered")
            t.orderedInterruption = false;
        else if (w == "self")
            t.canTransitionToSelf = true;
        else
            Fail(line, "unknown word '" + w + "'");
    }
}

// Returns one number for both kinds of target: a state gives its plain index, a selector its index
// on top of kSelectorStateEncoding. With ">" in front, the name is looked up among the selectors
// only.
uint32_t Destination(int line, const std::string& word, const Description& d)
{
    if (!word.empty() && word[0] == '>')
    {
        auto s = d.selectorIndex.find(word.substr(1));
        if (s == d.selectorIndex.end())
            Fail(line, "no selector " + word.substr(1) + " (declare selectors before they are named)");
        return sm::kSelectorStateEncoding + s->second;
    }
    auto s = d.stateIndex.find(word);
    if (s == d.stateIndex.end())
        Fail(line, "no state " + word + " (declare states before they are named)");
    return s->second;
}

// One node line of a tree; nodes hold their children's node indices.
std::function<void(TreeNodes&)> ReadNode(int line, const std::vector<std::string>& w, uint32_t nodeIndex, uint32_t clipCount,
                                         std::vector<uint32_t>& childrenOut)
{
    auto children = [&](const std::string& list) {
        std::vector<uint32_t> c;
        for (const std::string& part : Split(list, ','))
        {
            const uint32_t child = ToIndex(line, part, 100000, "node");
            // Children must have higher indices than their parent, which rules out cycles: node 1
            // may name 2 and 3, but not 0 or 1. Whether such a node exists is known only at "end",
            // so closeTree checks the upper bound.
            if (child <= nodeIndex)
                Fail(line, "child " + part + " does not come after its parent");
            c.push_back(child);
        }
        return c;
    };
    // The count includes the keyword itself, hence n - 1 in the message: need(4) asks for three
    // values after "1d".
    auto need = [&](size_t n) {
        if (w.size() < n)
            Fail(line, "'" + w[0] + "' needs " + std::to_string(n - 1) + " values");
    };
    if (w[0] == "leaf")
    {
        need(2);
        const uint32_t clip = ToIndex(line, w[1], clipCount, "clip");
        float duration = 1.0f, cycle = 0.0f;
        bool mirror = false;
        for (size_t i = 2; i < w.size(); ++i)
        {
            if (w[i] == "mirror")
                mirror = true;
            else if (w[i] == "duration" && i + 1 < w.size())
                duration = ToFloat(line, w[++i]);
            else if (w[i] == "cycle" && i + 1 < w.size())
                cycle = ToFloat(line, w[++i]);
            else
                Fail(line, "unknown word '" + w[i] + "'");
        }
        // A leaf leaves childrenOut untouched, so its entry in the caller's list stays empty.
        return [=](TreeNodes& nodes) { nodes.Leaf(clip, duration, mirror, cycle); };
    }
    if (w[0] == "1d")
    {
        need(4);
        std::vector<uint32_t> c = children(w[2]);
        std::vector<float> thresholds;
        for (const std::string& t : Split(w[3], ','))
            thresholds.push_back(ToFloat(line, t));
        // Thresholds and children are matched by position, so "1,2,3" with "0,0.5,1" gives node 2
        // the threshold 0.5.
        if (thresholds.size() != c.size())
            Fail(line, "one threshold per child");
        childrenOut = c;
        const std::string parameter = w[1];
        return [=](TreeNodes& nodes) { nodes.OneD(parameter.c_str(), c, thresholds); };
    }
    if (w[0] == "2d")
    {
        need(6);
        static const std::map<std::string, kinetra::animation::BlendTreeType> kTypes = {
            {"simple", kinetra::animation::kBlendTreeSimpleDirectional2D},
            {"freeform", kinetra::animation::kBlendTreeFreeformDirectional2D},
            {"cartesian", kinetra::animation::kBlendTreeFreeformCartesian2D}};
        auto type = kTypes.find(w[1]);
        if (type == kTypes.end())
            Fail(line, "no 2D blend type " + w[1]);
        std::vector<uint32_t> c = children(w[4]);
        std::vector<Vector2f> positions;
        for (const std::string& p : Split(w[5], ','))
        {
            std::vector<std::string> xy = Split(p, ':');
            if (xy.size() != 2)
                Fail(line, "a position is x:y");
            positions.push_back(Vector2f(ToFloat(line, xy[0]), ToFloat(line, xy[1])));
        }
        if (positions.size() != c.size())
            Fail(line, "one position per child");
        childrenOut = c;
        const std::string x = w[2], y = w[3];
        const kinetra::animation::BlendTreeType t = type->second;
        return [=](TreeNodes& nodes) { nodes.TwoD(t, x.c_str(), y.c_str(), c, positions); };
    }
    if (w[0] == "direct")
    {
        need(3);
        std::vector<uint32_t> c = children(w[1]);
        std::vector<std::string> parameters = Split(w[2], ',');
        if (parameters.size() != c.size())
            Fail(line, "one parameter per child");
        const bool normalized = w.size() > 3 && w[3] == "normalized";
        childrenOut = c;
        return [=](TreeNodes& nodes) {
            // The pointers are gathered when the function runs, so they point into the strings it
            // holds itself. Pointers taken earlier would refer to the local list, which ends with
            // ReadNode.
            std::vector<const char*> names;
            for (const std::string& p : parameters)
                names.push_back(p.c_str());
            nodes.Direct(c, names, normalized);
        };
    }
    Fail(line, "unknown node '" + w[0] + "'");
}

}  // namespace

Description ReadDescription(std::istream& in)
{
    Description d;
    std::string text;
    int line = 0;
    StateSpec* state = nullptr;
    kinetratest::SelectorSpec* selector = nullptr;
    std::vector<std::function<void(TreeNodes&)>>* treeNodes = nullptr;
    std::vector<std::vector<uint32_t>> treeChildren;
    std::vector<std::vector<std::function<void(TreeNodes&)>>> pending;  // per tree
    std::vector<std::pair<StateSpec*, uint32_t>> pendingOwner;
    std::vector<std::pair<std::string, TransitionSpec>> transitions;
    std::vector<std::pair<int, std::vector<std::string>>> transitionLines;
    // Checks the finished tree and stores it with its state. The state pointer is still the
    // owner's, since no state line can be read while a tree is open.
    auto closeTree = [&](int at) {
        if (treeNodes == nullptr)
            return;
        const uint32_t count = uint32_t(treeNodes->size());
        for (const auto& children : treeChildren)
            for (uint32_t c : children)
                if (c >= count)
                    Fail(at, "a child index past the tree's " + std::to_string(count) + " nodes");
        // The copy goes into the stored function, which outlives the local pending list.
        std::vector<std::function<void(TreeNodes&)>> nodes = *treeNodes;
        const uint32_t set = pendingOwner.back().second;
        if (state->trees.size() <= set)
            state->trees.resize(set + 1);
        // Runs the steps in line order, so nodes are added in the order that the child indices
        // count.
        state->trees[set] = [nodes](TreeNodes& t) {
            for (const auto& n : nodes)
                n(t);
        };
        // Puts the main loop back to reading statements, and the cleared list keeps these children
        // out of the next tree's check.
        treeNodes = nullptr;
        treeChildren.clear();
    };
    while (std::getline(in, text))
    {
        ++line;
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::vector<std::string> w;
        std::stringstream words(text);
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        // While a tree is open every line is a node or "end"; a "state" line here fails as an
        // unknown node.
        if (treeNodes != nullptr)
        {
            if (w[0] == "end")
            {
                closeTree(line);
                continue;
            }
            std::vector<uint32_t> children;
            // The nodes stored so far give this node's index, so the first line of a tree is node
            // 0, the root. Only clips declared above the tree count.
            treeNodes->push_back(ReadNode(line, w, uint32_t(treeNodes->size()), uint32_t(d.clipLengths.size()), children));
            treeChildren.push_back(children);
            continue;
        }
        if (w[0] == "param")
        {
            static const std::map<std::string, uint32_t> kTypes = {
                {"float", kinetra::kFloatType}, {"int", kinetra::kInt32Type}, {"bool", kinetra::kBoolType}, {"trigger", kinetra::kTriggerType}};
            if (w.size() < 3 || kTypes.count(w[2]) == 0)
                Fail(line, "param <name> float|int|bool|trigger [value]");
            d.parameters.push_back({w[1], kTypes.at(w[2])});
            // Only parameters with a written value are listed here, so a missing value differs
            // from a written 0.
            if (w.size() > 3)
                d.initialValues.push_back({w[1], ToFloat(line, w[3])});
        }
        else if (w[0] == "clip" && w.size() == 2)
            d.clipLengths.push_back(ToFloat(line, w[1]));
        else if (w[0] == "motionsets" && w.size() == 2)
            d.spec.motionSets = ToIndex(line, w[1], 65, "motion set count");
        else if (w[0] == "state" && w.size() >= 2)
        {
            // Ends the selector's block: a "to" line after a state is an unknown statement until
            // another selector starts.
            selector = nullptr;
            if (d.stateIndex.count(w[1]))
                Fail(line, "state " + w[1] + " twice");
            // Taken before the state is added, so the size is the new state's index: 0 for the
            // first.
            d.stateIndex[w[1]] = uint32_t(d.spec.states.size());
            d.spec.states.emplace_back();
            state = &d.spec.states.back();
            state->name = w[1];
            for (size_t i = 2; i < w.size(); ++i)
            {
                // Moves i on to the value, so the loop goes on with the word after it. The check
                // comes before the step, so the message still names the option.
                auto value = [&]() -> const std::string& {
                    if (i + 1 >= w.size())
                        Fail(line, "'" + w[i] + "' without its value");
                    return w[++i];
                };
                if (w[i] == "speed")
                    state->speed = ToFloat(line, value());
                else if (w[i] == "speedparam")
                    state->speedParameter = value();
                else if (w[i] == "mirror")
                    state->mirror = true;
                else if (w[i] == "mirrorparam")
                    state->mirrorParameter = value();
                else if (w[i] == "cycle")
                    state->cycleOffset = ToFloat(line, value());
                else if (w[i] == "cycleparam")
                    state->cycleOffsetParameter = value();
                else if (w[i] == "nowritedefaults")
                    state->writeDefaultValues = false;
                else if (w[i] == "ikonfeet")
                    state->ikOnFeet = true;
                else
                    Fail(line, "unknown word '" + w[i] + "'");
            }
        }
        else if (w[0] == "tree" && w.size() == 2)
        {
            if (state == nullptr)
                Fail(line, "a tree outside a state");
            pending.emplace_back();
            // Stays valid until "end", because pending grows only here and this branch is not
            // reached while a tree is open.
            treeNodes = &pending.back();
            pendingOwner.push_back({state, ToIndex(line, w[1], d.spec.motionSets, "motion set")});
        }
        else if (w[0] == "selector" && w.size() == 3 && (w[2] == "entry" || w[2] == "exit"))
        {
            d.selectorIndex[w[1]] = uint32_t(d.spec.selectors.size());
            d.spec.selectors.emplace_back();
            selector = &d.spec.selectors.back();
            selector->fullPath = w[1];
            selector->isEntry = w[2] == "entry";
        }
        else if (w[0] == "to" && w.size() >= 2 && selector != nullptr)
        {
            TransitionSpec options;
            std::vector<ConditionSpec> conditions;
            // Shares the reader of transitions, but a selector's entry takes only the destination
            // and the conditions. The destination is resolved at once, so it must be declared
            // above.
            ReadTransitionWords(line, w, 2, options, conditions, d);
            selector->transitions.push_back({Destination(line, w[1], d), conditions});
        }
        else if (w[0] == "transition" && w.size() >= 3)
            transitionLines.push_back({line, w});
        else if (w[0] == "default" && w.size() == 2)
            d.spec.defaultState = Destination(line, w[1], d);
        else
            Fail(line, "unknown statement '" + w[0] + "'");
    }
    if (treeNodes != nullptr)
        Fail(line, "a tree without its 'end'");
    // Transitions may name states declared after them.
    for (const auto& entry : transitionLines)
    {
        const std::vector<std::string>& w = entry.second;
        TransitionSpec t;
        t.destination = Destination(entry.first, w[2], d);
        t.name = w[1] + " -> " + w[2];
        ReadTransitionWords(entry.first, w, 3, t, t.conditions, d);
        // "any" is a reserved word as a source: it selects the any-state list and is never looked
        // up as a state name. In both lists transitions keep the order of the text.
        if (w[1] == "any")
            d.spec.anyState.push_back(t);
        else
            d.spec.states[Destination(entry.first, w[1], d)].transitions.push_back(t);
    }
    return d;
}

}  // namespace statemachinetext
