/*
 * Parses field values from text and stores script components together with such fields. A field
 * list goes through the same Transfer twice, in the header's template: once to describe a type
 * tree and once to write the bytes, so the two agree in order and form. StoreComponent then joins
 * the described fields to the engine part's tree and registers type, script type and object with
 * the writer. The writer must keep type trees, because nothing else in the file describes the
 * fields.
 */
#include "Tools/DataFolderBuilder/ScriptComponentWriter.h"

#include <cerrno>
#include <cstdlib>

#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TransferUtility.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// The script serialization's flag of a boolean stored as a byte.
const TransferMetaFlags kBooleanFieldFlag = static_cast<TransferMetaFlags>(0x100);

// One field as the script serialization stores it: a boolean is a byte with
// the stream aligned after it, a string its length and bytes (aligned by the
// string itself), numbers their 4 bytes.
template<class TransferFunction>
void TransferField(TransferFunction& transfer, ScriptFieldValue& field)
{
    switch (field.kind)
    {
        case ScriptFieldValue::kInt:
            transfer.Transfer(field.intValue, field.name.c_str());
            break;
        case ScriptFieldValue::kFloat:
            transfer.Transfer(field.floatValue, field.name.c_str());
            break;
        case ScriptFieldValue::kBool:
        {
            uint8_t byte = field.boolValue ? 1 : 0;
            transfer.Transfer(byte, field.name.c_str(), kBooleanFieldFlag);
            transfer.Align();
            break;
        }
        case ScriptFieldValue::kString:
            transfer.Transfer(field.stringValue, field.name.c_str());
            break;
    }
}

// The given fields in their order, as one stored form.
struct FieldList
{
    // Held by reference, so the list must outlive this wrapper.
    std::vector<ScriptFieldValue>& fields;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (ScriptFieldValue& field : fields)
            TransferField(transfer, field);
    }
};
}  // namespace

bool ParseScriptFieldValue(const std::string& name, const std::string& kind, const std::string& value, ScriptFieldValue& field,
                           std::string& error)
{
    // Clears what the caller's field held before, so after a failure it has the name and default
    // values only.
    field = ScriptFieldValue();
    field.name = name;
    if (name.empty())
    {
        error = "a field needs a name";
        return false;
    }
    const char* text = value.c_str();
    char* end = nullptr;
    // The number parsers set errno on a range error but do not clear it on success, so an old
    // error would otherwise be taken for one of this value.
    errno = 0;
    if (kind == "int")
    {
        long long number = strtoll(text, &end, 10);
        // "12x" stops at the x and fails on *end. An empty text ends at once on its terminator,
        // which looks like success, hence the test for empty. 2147483648 fits a long long but is
        // one above INT32_MAX.
        if (value.empty() || *end != 0 || errno != 0 || number < INT32_MIN || number > INT32_MAX)
        {
            error = "\"" + value + "\" is not a 32-bit integer";
            return false;
        }
        field.kind = ScriptFieldValue::kInt;
        field.intValue = static_cast<int32_t>(number);
    }
    else if (kind == "float")
    {
        float number = strtof(text, &end);
        // A number too large for a float, such as 1e50, is refused through errno.
        if (value.empty() || *end != 0 || errno != 0)
        {
            error = "\"" + value + "\" is not a number";
            return false;
        }
        field.kind = ScriptFieldValue::kFloat;
        field.floatValue = number;
    }
    else if (kind == "bool")
    {
        // Only these exact spellings count: "True" and "1" are refused.
        if (value != "true" && value != "false")
        {
            error = "a bool is true or false, not \"" + value + "\"";
            return false;
        }
        field.kind = ScriptFieldValue::kBool;
        field.boolValue = value == "true";
    }
    else if (kind == "string")
    {
        field.kind = ScriptFieldValue::kString;
        field.stringValue = value;
    }
    else
    {
        error = "unknown field kind \"" + kind + "\" (int, float, bool or string)";
        return false;
    }
    return true;
}

bool ScriptComponentWriterDetail::CanStoreFields(const SerializedFileWriter& writer)
{
    const SerializedFileWriterOptions& options = writer.GetOptions();
    // From version 13 on the metadata also stores a script identity for type IDs below zero, which
    // these components use.
    return options.typeTrees && options.version >= 13;
}

void ScriptComponentWriterDetail::StoreComponent(SerializedFileWriter& writer, MonoBehaviour& behaviour, int64_t localIdentifier,
                                                 const TypeTree& described, const std::vector<uint8_t>& bytes, int32_t scriptFileIndex,
                                                 int64_t scriptLocal, TransferInstructionFlags flags)
{
    // The component's own tree: the engine part, then the fields below its root.
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(behaviour, tree, flags);
    // Only the children are taken, since the tree already has a root. They go last because the
    // bytes hold the engine part first and then the fields.
    if (described.Root())
        tree.AppendChildren(described.Root());

    // Script types take type IDs below zero, one per stored tree.
    int32_t typeID = -1;
    // With -1 and -2 taken this ends at -3. A type ID in use must not be passed on, as AddType
    // would replace the tree that earlier components rely on.
    while (writer.HasType(typeID))
        --typeID;
    writer.AddType(typeID, &tree);
    int16_t scriptType = writer.AddScriptType(scriptFileIndex, scriptLocal);
    // The class ID stays that of the engine class; only the type ID leads to the tree stored
    // above.
    writer.AddObjectBytes(localIdentifier, behaviour.GetClassID(), typeID, bytes.data(), bytes.size(), scriptType);
}

bool AddScriptComponentWithFields(SerializedFileWriter& writer, MonoBehaviour& behaviour, int64_t localIdentifier,
                                  const std::vector<ScriptFieldValue>& fields, int32_t scriptFileIndex, int64_t scriptLocal,
                                  TransferInstructionFlags flags)
{
    // Transfer functions take fields by non-const reference, so they work on a copy of the
    // caller's list.
    std::vector<ScriptFieldValue> values = fields;
    FieldList list{values};
    return AddScriptComponentWithData(writer, behaviour, localIdentifier, list, scriptFileIndex, scriptLocal, flags);
}
