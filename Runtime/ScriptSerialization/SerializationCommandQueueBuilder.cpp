/*
 * Compiles a script class into a flat list of commands that later move its fields without
 * reflection. BuildSerializationCommandQueue recurses into base classes, then passes each declared
 * field through ShouldTransferField and on to EmitSerializationCommandsForField, which separates
 * collections, directly handled types and nested objects. Nested objects lead back to
 * BuildSerializationCommandQueue with a builder of their own, and the resulting commands are
 * placed right behind the command that owns them. The depth handed down ends composition cycles,
 * and the signature can cut the list down to fields that may hold object references.
 */
#include "Runtime/ScriptSerialization/SerializationCommandQueueBuilder.h"

#include <cstring>
#include <set>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Objects/Object.h"

namespace
{
// The runtime's element-type codes the builder decides on.
enum
{
    kTypeBoolean = 2,
    kTypeChar = 3,
    kTypeSByte = 4,
    kTypeByte = 5,
    kTypeInt16 = 6,
    kTypeUInt16 = 7,
    kTypeInt32 = 8,
    kTypeUInt32 = 9,
    kTypeInt64 = 10,
    kTypeUInt64 = 11,
    kTypeSingle = 12,
    kTypeDouble = 13,
    kTypeString = 14,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeArray = 29
};

// Field attribute flags.
constexpr int kFieldStatic = 0x10;
constexpr int kFieldInitOnly = 0x20;
constexpr int kFieldNotSerialized = 0x80;
// Type attribute flag.
constexpr int kTypeSerializable = 0x2000;

constexpr TransferMetaFlags kScriptFieldMetaFlag = static_cast<TransferMetaFlags>(0x800);
// Boolean shares the UInt8 row with Byte, and Char shares its row with UInt16; these two flags
// keep them apart.
constexpr TransferMetaFlags kBooleanMetaFlag = static_cast<TransferMetaFlags>(0x100);
constexpr TransferMetaFlags kCharMetaFlag = static_cast<TransferMetaFlags>(0x2000000);

// The unsupported-enum error names one field; each is reported once per process
// rather than at every build (five cached builds per class, plus one per call of
// the uncached kinds). Builds may run on two threads.
Mutex s_ReportedEnumFieldsMutex;
std::set<MonoClassField*>& ReportedEnumFields()
{
    static std::set<MonoClassField*>* fields = new std::set<MonoClassField*>();
    return *fields;
}

void ReportUnsupportedEnumField(MonoClassField* field)
{
    {
        // The lock covers only the lookup and insert; the message is built and logged after it is
        // released.
        AutoLock lock(s_ReportedEnumFieldsMutex);
        if (!ReportedEnumFields().insert(field).second)
            return;
    }
    std::string message = Scripting::ErrorMessageForUnsupportedEnumField(field);
    DebugStringToFile(message.c_str(), 0, "", 190, kError);
}

void ReportDepthLimit(MonoClass* klass)
{
    const char* nameSpace = scripting_class_get_namespace(klass);
    std::string where = nameSpace != nullptr && nameSpace[0] != '\0'
                            ? Format("%s::%s", nameSpace, scripting_class_get_name(klass))
                            : std::string(scripting_class_get_name(klass));
    std::string message = Format("Serialization depth limit exceeded at '%s'. There may be an object composition cycle in one or more of "
                                 "your serialized classes.",
                                 where.c_str());
    // The script registry is main-thread state.
    int context = 0;
    // Off the main thread the context stays 0, so the error is logged without a script to point
    // at.
    if (CurrentThread::IsMainThread())
    {
        if (MonoManager* manager = GetMonoManagerPtr())
        {
            if (Object* script = manager->GetScriptManager().FindRuntimeScript(klass))
                context = script->GetInstanceID();
        }
    }
    DebugStringToFile(message.c_str(), 0, "", 67, kError, context);
}

int TypeCodeOfClass(MonoClass* klass)
{
    return klass != nullptr ? scripting_type_get_type(scripting_class_get_type(klass)) : 0;
}

bool IsCollectionClass(MonoClass* klass)
{
    // Only one-dimensional arrays carry code 29; a list is a generic instance and has to be
    // recognised by its class.
    return TypeCodeOfClass(klass) == kTypeArray || Scripting::IsSystemCollectionsGenericList(klass);
}

bool Is(MonoClass* klass, MonoClass* named)
{
    return named != nullptr && klass == named;
}

StaticTransferFieldInfo MakeFieldInfo(const TransferField_Info& field)
{
    StaticTransferFieldInfo info = {};
    info.field = field.field;
    info.name = field.name;
    info.typeName = scripting_class_get_name(field.fieldClass);
    info.fieldClass = field.fieldClass;
    info.typeCode = field.typeCode;
    info.offset = scripting_field_get_offset(field.field);
    info.metaFlags = field.metaFlags;
    // For a field that is no collection the element is the field type itself; the collection path
    // overwrites both members. elementTypeName and elementFunction stay null until that path sets
    // them.
    info.elementClass = field.fieldClass;
    info.elementTypeCode = field.typeCode;
    return info;
}

SerializationCommand MakeCommand(SerializationCommandFunction* function, const StaticTransferFieldInfo& info, int nestedCommandCount)
{
    SerializationCommand command = {};
    command.function = function;
    command.arguments.fieldInfo = info;
    command.arguments.nestedCommandCount = nestedCommandCount;
    command.arguments.method = ScriptingMethodMono::Null;
    return command;
}

// The implementations of the two callbacks that the class uses, found through a
// throw-away instance (no constructor runs): the virtual method of the instance
// for each interface method.
void FindCallbackImplementations(MonoClass* klass, const CommonScriptingClasses& common, ScriptingMethodMono& before,
                                 ScriptingMethodMono& after)
{
    // Both stay Null when no instance can be made, and the class is then built without callback
    // commands.
    before = ScriptingMethodMono::Null;
    after = ScriptingMethodMono::Null;
    MonoObject* probe = scripting_object_new(klass);
    if (probe == nullptr)
        return;
    if (!common.serializationCallbackReceiverOnBeforeSerialize.IsNull())
        before = scripting_object_get_virtual_method(probe, common.serializationCallbackReceiverOnBeforeSerialize);
    if (!common.serializationCallbackReceiverOnAfterDeserialize.IsNull())
        after = scripting_object_get_virtual_method(probe, common.serializationCallbackReceiverOnAfterDeserialize);
}

SerializationCommand MakeInvokeCommand(const SerializationCommandTable& table, ScriptingMethodMono method, bool before)
{
    SerializationCommand command = {};
    command.function = table.invokeMethod;
    command.arguments.method = method;
    // Both callbacks are queued for every transfer kind, reads and writes alike; these flags tell
    // the command function which of the two it holds.
    command.arguments.isBeforeSerialize = before;
    command.arguments.isAfterDeserialize = !before;
    return command;
}

void EmitSerializationCommandsForField(const SerializationCommandTable& table, TransferField_Info& field,
                                       SerializationCommandQueueBuilder& builder, AllowNameConversions*& allowNameConversions);

void EmitSerializationCommandsForManagedObjectField(const SerializationCommandTable& table, TransferField_Info& field,
                                                    SerializationCommandQueueBuilder& builder,
                                                    AllowNameConversions*& allowNameConversions)
{
    if (!CanTransferTypeAsNestedObject(field.fieldClass))
        return;
    // The nested commands are gathered apart because their number must be known before the owning
    // command can be added in front of them.
    SerializationCommandQueueBuilder nested;
    // The flag travels into the nested build and back, so a cycle through object fields logs the
    // depth error once rather than at each branch that hits the limit.
    nested.depthLimitReported = builder.depthLimitReported;
    BuildSerializationCommandQueueArgs args = {field.fieldClass, field.fieldClass, field.commonClasses, field.depth + 1, field.signature};
    BuildSerializationCommandQueue(table, args, nested, allowNameConversions, false);
    if (nested.depthLimitReported)
        builder.depthLimitReported = true;
    // Callback commands count as content: a nested class with callbacks is kept for the remapper
    // even if none of its fields can hold a reference.
    if (field.signature.onlyObjectReferences && nested.commands.empty())
        return;
    // The count covers deeper levels too. If class A has an int and a B, and B has two ints, B's
    // list has 2 commands and A's has 4: the int, the command for B and B's two. A field of type A
    // thus gets a count of 4.
    builder.Add(MakeCommand(table.managedObject, MakeFieldInfo(field), static_cast<int>(nested.commands.size())));
    builder.Add(nested.commands);
}

void EmitSerializationCommandsForLinearCollectionOfManagedOjbectsField(const SerializationCommandTable& table,
                                                                       TransferArrayField_Info& field, SerializationCommand& command,
                                                                       SerializationCommandQueueBuilder& builder,
                                                                       AllowNameConversions*& allowNameConversions)
{
    if (!CanTransferTypeAsNestedObject(field.elementClass))
        return;
    // The elements' builder starts afresh: a depth-limit error inside the
    // elements is reported apart from the outer builder's.
    SerializationCommandQueueBuilder elements;
    // field.depth already includes the step into the elements, so unlike the single-object case
    // nothing is added here.
    BuildSerializationCommandQueueArgs args = {field.elementClass, field.elementClass, field.commonClasses, field.depth, field.signature};
    BuildSerializationCommandQueue(table, args, elements, allowNameConversions, false);
    if (field.signature.onlyObjectReferences && elements.commands.empty())
        return;
    command.arguments.fieldInfo.elementFunction = table.managedObjectElements;
    command.arguments.fieldInfo.elementTypeName = scripting_class_get_name(field.elementClass);
    command.arguments.nestedCommandCount = static_cast<int>(elements.commands.size());
    builder.Add(command);
    builder.Add(elements.commands);
}

void EmitSerializationCommandsForLinearCollectionField(const SerializationCommandTable& table, TransferField_Info& field,
                                                       SerializationCommandQueueBuilder& builder,
                                                       AllowNameConversions*& allowNameConversions)
{
    // The element class as an instance-less collection access sees it: an
    // array's element class, or that of the list's item array.
    MonoClass* elementClass = nullptr;
    if (field.typeCode == kTypeArray || TypeCodeOfClass(field.fieldClass) == kTypeArray)
        elementClass = scripting_type_get_class_or_element_class(field.fieldType);
    else if (MonoClassField* items = Scripting::BackingArrayFieldForListOfT(field.fieldClass))
        elementClass = scripting_type_get_class_or_element_class(scripting_field_get_type(items));
    if (elementClass == nullptr)
        return;

    TransferArrayField_Info array;
    static_cast<TransferField_Info&>(array) = field;
    // An element lies one level below the collection's field: for a field at depth 2 the element
    // class is built at depth 3.
    array.depth = field.depth + 1;
    array.elementClass = elementClass;
    array.elementTypeCode = TypeCodeOfClass(elementClass);

    StaticTransferFieldInfo info = MakeFieldInfo(field);
    info.elementClass = elementClass;
    info.elementTypeCode = array.elementTypeCode;
    SerializationCommand command = MakeCommand(table.linearCollection, info, 0);

    bool canHoldObjectReferences = false;
    // The element type is classified, but the flags go straight into the command's field info: a
    // bool[] field carries the Boolean flag on the collection command. The command must exist
    // before this call for that.
    int row = ClassifyScriptFieldType(elementClass, array.elementTypeCode, field.field, *field.commonClasses,
                                      command.arguments.fieldInfo.metaFlags, canHoldObjectReferences);
    if (row >= 0)
    {
        if (field.signature.onlyObjectReferences && !canHoldObjectReferences)
            return;
        command.arguments.fieldInfo.elementFunction = table.element[row];
        builder.Add(command);
        return;
    }
    // Collections of collections end here without a command: the element code is 29 for int[][]
    // and 21 for List<List<int>>.
    if (row == kScriptFieldNone && (array.elementTypeCode == kTypeValueType || array.elementTypeCode == kTypeClass))
        EmitSerializationCommandsForLinearCollectionOfManagedOjbectsField(table, array, command, builder, allowNameConversions);
}

void EmitSerializationCommandsForField(const SerializationCommandTable& table, TransferField_Info& field,
                                       SerializationCommandQueueBuilder& builder, AllowNameConversions*& allowNameConversions)
{
    if (IsCollectionClass(field.fieldClass))
    {
        EmitSerializationCommandsForLinearCollectionField(table, field, builder, allowNameConversions);
        return;
    }
    StaticTransferFieldInfo info = MakeFieldInfo(field);
    bool canHoldObjectReferences = false;
    // May add to info.metaFlags, so it has to run before MakeCommand copies info.
    int row = ClassifyScriptFieldType(field.fieldClass, field.typeCode, field.field, *field.commonClasses, info.metaFlags,
                                      canHoldObjectReferences);
    if (row >= 0)
    {
        if (field.signature.onlyObjectReferences && !canHoldObjectReferences)
            return;
        builder.Add(MakeCommand(table.single[row], info, 0));
        return;
    }
    // A generic instance has type code 21, so a generic class other than a list is not inlined.
    if (row == kScriptFieldNone && (field.typeCode == kTypeValueType || field.typeCode == kTypeClass))
        EmitSerializationCommandsForManagedObjectField(table, field, builder, allowNameConversions);
}
}  // namespace

int ClassifyScriptFieldType(MonoClass* klass, int typeCode, MonoClassField* field, const CommonScriptingClasses& c,
                            TransferMetaFlags& metaFlags, bool& canHoldObjectReferences)
{
    canHoldObjectReferences = false;
    switch (typeCode)
    {
        case kTypeBoolean:
            metaFlags = metaFlags | kBooleanMetaFlag;
            return kScriptFieldUInt8;
        case kTypeChar:
            metaFlags = metaFlags | kCharMetaFlag;
            return kScriptFieldUInt16;
        case kTypeSByte: return kScriptFieldSInt8;
        case kTypeByte: return kScriptFieldUInt8;
        case kTypeInt16: return kScriptFieldSInt16;
        case kTypeUInt16: return kScriptFieldUInt16;
        case kTypeInt32: return kScriptFieldInt32;
        case kTypeUInt32: return kScriptFieldUInt32;
        case kTypeInt64: return kScriptFieldInt64;
        case kTypeUInt64: return kScriptFieldUInt64;
        case kTypeSingle: return kScriptFieldFloat;
        case kTypeDouble: return kScriptFieldDouble;
        case kTypeString: return kScriptFieldString;
        default: break;
    }
    if (klass == nullptr)
        return kScriptFieldNone;
    // The engine's value types are matched before the enum and nested-object handling, so they use
    // their own rows instead of being walked field by field.
    if (Is(klass, c.vector3))
        return kScriptFieldVector3;
    if (Is(klass, c.vector2))
        return kScriptFieldVector2;
    if (Is(klass, c.vector4))
        return kScriptFieldVector4;
    if (Is(klass, c.rect))
        return kScriptFieldRect;
    if (Is(klass, c.quaternion))
        return kScriptFieldQuaternion;
    if (Is(klass, c.matrix4x4))
        return kScriptFieldMatrix4x4;
    if (Is(klass, c.bounds))
        return kScriptFieldBounds;
    if (Is(klass, c.color))
        return kScriptFieldColor;
    if (Is(klass, c.color32))
        return kScriptFieldColor32;
    if (Is(klass, c.layerMask))
        return kScriptFieldLayerMask;
    if (scripting_class_is_enum(klass))
    {
        // An enum is moved as its base type: 'enum E : byte' uses the UInt8 row, a default enum
        // the Int32 row, while 'enum E : short' is reported and gets no row.
        int baseType = scripting_type_get_type(scripting_class_enum_basetype(klass));
        if (baseType == kTypeInt32)
            return kScriptFieldInt32;
        if (baseType == kTypeByte)
            return kScriptFieldUInt8;
        ReportUnsupportedEnumField(field);
        return kScriptFieldNone;
    }
    if (Is(klass, c.animationCurve))
        return kScriptFieldAnimationCurve;
    if (Is(klass, c.gradient))
        return kScriptFieldGradient;
    if (Is(klass, c.rectOffset))
        return kScriptFieldRectOffset;
    // A style references its state backgrounds and its font.
    if (Is(klass, c.guiStyle))
    {
        canHoldObjectReferences = true;
        return kScriptFieldGUIStyle;
    }
    if (typeCode == kTypeClass && c.engineObject != nullptr && scripting_class_is_subclass_of(klass, c.engineObject))
    {
        // Having a row of its own, such a field is moved as a reference to the object and its
        // class is not inlined.
        canHoldObjectReferences = true;
        return kScriptFieldEngineObject;
    }
    return kScriptFieldNone;
}

bool CanTransferTypeAsNestedObject(MonoClass* klass)
{
    if (klass == nullptr || (scripting_class_get_flags(klass) & kTypeSerializable) == 0)
        return false;
    // The nested object may have to be created for a null field, which needs a concrete class.
    if (scripting_class_is_abstract(klass) || scripting_class_is_interface(klass))
        return false;
    MonoImage* image = scripting_class_get_image(klass);
    // Core library types are refused even when marked serializable, as DateTime is.
    if (image == scripting_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    // An image unknown to the manager has index -1. Without a manager no type is accepted as a
    // nested object.
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

bool ShouldTransferField(SerializationCommandQueueBuilder& builder, MonoClass* klass, int depth, TransferField_Info& field,
                         const CommonScriptingClasses& common)
{
    field.metaFlags = kScriptFieldMetaFlag;
    // In C# terms this drops static and const, readonly and [NonSerialized] fields.
    if ((field.fieldFlags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
        return false;
    if (field.typeCode == kTypeClass)
    {
        if (common.multicastDelegate != nullptr && scripting_class_is_subclass_of(field.fieldClass, common.multicastDelegate))
            return false;
        bool isEngineObject = common.engineObject != nullptr && scripting_class_is_subclass_of(field.fieldClass, common.engineObject);
        // A class Node with a field 'Node next' would inline itself over and over, so the field is
        // dropped; engine objects are stored as references and may refer to their own class. A
        // Node[] field is not caught here, nor is a cycle through a second class; both run into
        // the depth limit.
        if (field.fieldClass == klass && !isEngineObject)
            return false;
    }
    // Before the visibility rules: a private field that would not be serialized
    // still reports the depth limit.
    if (depth >= kSerializationMaxDepth &&
        (field.typeCode == kTypeClass || IsCollectionClass(field.fieldClass)))
    {
        // Class and collection fields, engine object references among them, are dropped at the
        // limit whether or not the error is logged now. Plain values, strings and structs can
        // still pass; a struct cannot contain itself directly, so stopping the other two is enough
        // to end a cycle.
        if (!builder.depthLimitReported)
        {
            ReportDepthLimit(klass);
            builder.depthLimitReported = true;
        }
        return false;
    }
    if (field.name == nullptr || strchr(field.name, '.') != nullptr)
        return false;
    if (Scripting::IsFieldFlagsPublic(field.fieldFlags))
        return true;
    // klass is the level of the hierarchy that declares the field, so for a base's private fields
    // the base is asked and not the derived class.
    if (common.serializePrivateVariables != nullptr && scripting_class_has_attribute(klass, common.serializePrivateVariables))
        return true;
    return common.serializeField != nullptr && scripting_field_has_attribute(klass, field.field, common.serializeField);
}

// The before callback leads and the after callback closes the list, so that a script can prepare
// its fields before the first is read and see them all filled afterwards. With a base field a and
// an own field b the list is before, a, b, after.
void BuildSerializationCommandQueue(const SerializationCommandTable& table, const BuildSerializationCommandQueueArgs& args,
                                    SerializationCommandQueueBuilder& builder, AllowNameConversions*& allowNameConversions,
                                    bool isBaseClass)
{
    const CommonScriptingClasses& common = *args.commonClasses;
    MonoClass* klass = args.klass;

    ScriptingMethodMono before = ScriptingMethodMono::Null;
    ScriptingMethodMono after = ScriptingMethodMono::Null;
    // Base levels skip this: a base that implements the interface would otherwise add the same
    // callbacks again in the middle of the derived class's list.
    if (!isBaseClass && common.iSerializationCallbackReceiver != nullptr &&
        scripting_class_is_subclass_of(klass, common.iSerializationCallbackReceiver))
        FindCallbackImplementations(klass, common, before, after);
    if (!before.IsNull())
        builder.Add(MakeInvokeCommand(table, before, true));

    // Base-class fields first, the top-most base first; the engine's script bases
    // and the core library's root hold no script fields.
    MonoClass* parent = scripting_class_get_parent(klass);
    if (parent != nullptr && parent != common.monoBehaviour && parent != common.scriptableObject && parent != common.systemObject)
    {
        BuildSerializationCommandQueueArgs parentArgs = args;
        // Only klass changes. Depth and builder stay, as base fields belong to the same object and
        // need no command of their own around them.
        parentArgs.klass = parent;
        BuildSerializationCommandQueue(table, parentArgs, builder, allowNameConversions, true);
    }

    std::vector<MonoClassField*> fields;
    scripting_class_get_fields(klass, fields);
    for (MonoClassField* handle : fields)
    {
        TransferField_Info field = {};
        field.field = handle;
        field.fieldType = scripting_field_get_type(handle);
        field.typeCode = scripting_type_get_type(field.fieldType);
        field.fieldClass = scripting_class_from_type(field.fieldType);
        field.fieldFlags = scripting_field_get_flags(handle);
        field.name = scripting_field_get_name(handle);
        field.signature = args.signature;
        field.depth = args.depth;
        field.commonClasses = args.commonClasses;
        field.metaFlags = kNoTransferFlags;
        // ShouldTransferField also fills in field.metaFlags, so it has to come before the commands
        // are made.
        if (ShouldTransferField(builder, klass, args.depth, field, common))
            EmitSerializationCommandsForField(table, field, builder, allowNameConversions);
    }

    // Added even when no field was emitted, so a class without serialized fields but with both
    // callbacks still yields two commands.
    if (!after.IsNull())
        builder.Add(MakeInvokeCommand(table, after, false));
}
