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

#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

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

namespace ScriptComponentWriterDetail
{
bool CanStoreFields(const SerializedFileWriter& writer);
// Stores the component's bytes under a script type of its own whose tree is
// the engine part followed by the children of the described root.
void StoreComponent(SerializedFileWriter& writer, MonoBehaviour& behaviour, int64_t localIdentifier, const TypeTree& described,
                    const std::vector<uint8_t>& bytes, int32_t scriptFileIndex, int64_t scriptLocal, TransferInstructionFlags flags);
}  // namespace ScriptComponentWriterDetail

// As above with fields of any stored form: data.Transfer(transfer) transfers
// them by name, after the engine part, as the script serialization stores
// them (so nested classes such as styles keep their own trees). References in
// the data are written through the active writing name space.
template<class Data>
bool AddScriptComponentWithData(SerializedFileWriter& writer, MonoBehaviour& behaviour, int64_t localIdentifier, Data& data,
                                int32_t scriptFileIndex, int64_t scriptLocal, TransferInstructionFlags flags)
{
    if (!ScriptComponentWriterDetail::CanStoreFields(writer))
        return false;
    TypeTree described(kMemTypeTree);
    {
        ProxyTransfer proxy(described, flags, nullptr, 0);
        proxy.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
        data.Transfer(proxy);
        proxy.EndTransfer();
    }
    std::vector<uint8_t> bytes;
    auto write = [&](auto& transfer) {
        behaviour.VirtualRedirectTransfer(transfer);
        data.Transfer(transfer);
    };
    if (writer.GetOptions().bigEndian)
        WriteStreamed<true>(flags, bytes, [&](StreamedBinaryWrite<true>& transfer) { write(transfer); });
    else
        WriteStreamed<false>(flags, bytes, [&](StreamedBinaryWrite<false>& transfer) { write(transfer); });
    ScriptComponentWriterDetail::StoreComponent(writer, behaviour, localIdentifier, described, bytes, scriptFileIndex, scriptLocal, flags);
    return true;
}
