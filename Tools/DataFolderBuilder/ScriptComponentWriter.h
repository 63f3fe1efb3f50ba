// Script components with stored field values, written without the managed
// runtime.
//
// The builder knows a script's fields only from what it is told: a name, a
// kind and a value each, not the class's whole layout. So such a component is
// stored with a type tree of its own (its engine part, then the given fields,
// described and written as the script serialization describes and writes those
// kinds), and the player reads it tolerantly: each stored field is matched to
// the script's field of that name, fields the script does not have are
// skipped, and the script's other fields keep their defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialization/TransferInstructionFlags.h"

class MonoBehaviour;
class SerializedFileWriter;

struct ScriptFieldValue
{
    enum Kind
    {
        kInt,
        kFloat,
        kBool,
        kString
    };
    std::string name;
    Kind kind = kInt;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    std::string stringValue;
};

// "int", "float", "bool" (true or false) or "string" (the text as it is);
// false with the reason for an unknown kind or a value that is not one.
bool ParseScriptFieldValue(const std::string& name, const std::string& kind, const std::string& value, ScriptFieldValue& field,
                           std::string& error);

// Adds the component under the local identifier with the fields after its
// engine part. The component's script is the script type it is listed under
// (the script asset at scriptLocal of the file at scriptFileIndex). Each call
// stores a type of its own; the file must store type trees (format 13 on).
// False when it cannot be stored so.
bool AddScriptComponentWithFields(SerializedFileWriter& writer, MonoBehaviour& behaviour, int64_t localIdentifier,
                                  const std::vector<ScriptFieldValue>& fields, int32_t scriptFileIndex, int64_t scriptLocal,
                                  TransferInstructionFlags flags);
