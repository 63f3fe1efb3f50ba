// The input records of a procedural material: one per input of its graph,
// with the current value, what scripts and tools show (label, group, range,
// step, enumeration entries, component labels, visibility expression) and the
// change tracking the next generation reads. Also the clamping every set goes
// through and the conversions it uses.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"

class Texture2D;

enum SubstanceInputKind : int32_t
{
    kInputBoolean = 0,
    kInputEnum = 7,
    kInputTexture = 8
};

enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNoHint = 0x1,
    kSubstanceInputChanged = 0x2,
    kSubstanceInputCached = 0x4,
    kSubstanceInputForceApply = 0x8,
    kSubstanceInputHasRange = 0x10
};

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

struct SubstanceInput
{
    std::string name;
    std::string label;
    std::string group;
    std::string visibleIf;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t linkIdentifier = 0;  // not stored
    std::vector<std::string> componentLabels;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    // Data without "step" keeps this: a step of 0 means no step.
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = kSubstanceInputForceApply;
    std::set<uint32_t> alteredTexturesUID;

    std::vector<std::string> GetEnumOptions() const;
    const std::vector<std::string>& GetComponentLabels() const { return componentLabels; }

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(visibleIf, "visibleIf");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
        // Cache requests never survive a load, and every loaded value is
        // pushed at the first generation.
        if (transfer.IsReading())
            flags = (flags & ~static_cast<uint32_t>(kSubstanceInputCached)) | kSubstanceInputForceApply;
    }
};

// The scalars an internal type uses: 1-4 for floats (0-3), 1 for an integer
// (4), 2-4 for integer vectors (8-10), none otherwise (images, 6, 7 and
// unknown codes).
int SubstanceScalarCount(int internalType);
bool IsSubstanceIntegerType(int internalType);
// Truncation toward zero; NaN and values outside the signed 32-bit range give
// -2147483648 (written out: the language leaves that conversion undefined).
int32_t SubstanceFloatToInt(float value);
// Clamps a value in place for the input (enumerations to an entry, ranged
// scalars to the range, integers rounded half up).
void ClampSubstanceInputValues(const SubstanceInput& input, SubstanceValue& value);
