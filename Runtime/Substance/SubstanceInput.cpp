/*
 * Converts and clamps the scalars of a material input. The internal type decides how many of the
 * four scalars count and whether they are integers; clamping relies on both answers and sends its
 * float-to-integer conversions through one function, so NaN and huge values give a defined result.
 */
#include "Runtime/Substance/SubstanceInput.h"

#include <algorithm>
#include <cmath>

int SubstanceScalarCount(int internalType)
{
    switch (internalType)
    {
        case 0:
        case 1:
        case 2:
        case 3:
            return internalType + 1;
        case 4:
            return 1;
        case 8:
        case 9:
        case 10:
            return internalType - 6;
        default:
            return 0;
    }
}

bool IsSubstanceIntegerType(int internalType)
{
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

int32_t SubstanceFloatToInt(float value)
{
    // 2147483648 is exactly representable; anything at or past it (or NaN)
    // takes the out-of-range answer.
    if (!(value > -2147483649.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::vector<std::string> SubstanceInput::GetEnumOptions() const
{
    std::vector<std::string> options;
    options.reserve(enumValues.size());
    for (const SubstanceEnumItem& item : enumValues)
        options.push_back(item.text);
    return options;
}

void ClampSubstanceInputValues(const SubstanceInput& input, SubstanceValue& value)
{
    if (input.type == kInputEnum && !input.enumValues.empty())
    {
        // The comparison uses the truncated value: 3.7 matches entry 3 and stays stored as 3.7.
        // With entries 1 and 3, a value of 2 becomes 1, the first entry.
        const int32_t current = SubstanceFloatToInt(value.scalar[0]);
        for (const SubstanceEnumItem& item : input.enumValues)
            if (item.value == current)
                return;
        value.scalar[0] = static_cast<float>(input.enumValues.front().value);
        return;
    }
    // Types without scalars give 0, so their values pass through unchanged.
    const int count = SubstanceScalarCount(input.internalType);
    const bool integer = IsSubstanceIntegerType(input.internalType);
    // Without the flag the bounds are ignored. With it, a NaN float scalar becomes the maximum,
    // because comparisons with NaN are false.
    const bool ranged = (input.flags & kSubstanceInputHasRange) != 0;
    for (int i = 0; i < count; ++i)
    {
        float& scalar = value.scalar[i];
        if (integer)
        {
            // With a range of 0 to 10, 2.5 becomes 3, while 12.7 becomes 13 and is then cut to 10.
            const int32_t v = SubstanceFloatToInt(scalar + 0.5f);
            if (!ranged)
            {
                scalar = static_cast<float>(v);
                continue;
            }
            const int32_t low = SubstanceFloatToInt(input.minimum), high = SubstanceFloatToInt(input.maximum);
            scalar = static_cast<float>(v < low ? low : std::min(v, high));
        }
        else if (ranged)
            scalar = input.minimum > scalar ? input.minimum : std::min(input.maximum, scalar);
    }
}
