// Field selection and command-queue building: which fields of a managed class
// are serialized, in which order, and which command moves each.
//
// One build function serves every transfer kind: the kinds differ only in the
// command functions placed, which each kind hands in as its command table, and,
// for the reference remapper, in leaving out what cannot hold a reference.
#pragma once

#include <cstdint>

#include "Runtime/ScriptSerialization/SerializationCommand.h"

struct CommonScriptingClasses;
struct AllowNameConversions;

// Nested objects, arrays and lists may not start at this depth or deeper.
constexpr int kSerializationMaxDepth = 8;

// The value types of the field-type table that have a command of their own.
enum ScriptFieldValueType
{
    kScriptFieldSInt8,
    kScriptFieldUInt8,
    kScriptFieldSInt16,
    kScriptFieldUInt16,
    kScriptFieldInt32,
    kScriptFieldUInt32,
    kScriptFieldInt64,
    kScriptFieldUInt64,
    kScriptFieldFloat,
    kScriptFieldDouble,
    kScriptFieldString,
    kScriptFieldVector3,
    kScriptFieldVector2,
    kScriptFieldVector4,
    kScriptFieldRect,
    kScriptFieldQuaternion,
    kScriptFieldMatrix4x4,
    kScriptFieldBounds,
    kScriptFieldColor,
    kScriptFieldColor32,
    kScriptFieldLayerMask,
    kScriptFieldAnimationCurve,
    kScriptFieldGradient,
    kScriptFieldRectOffset,
    kScriptFieldGUIStyle,
    kScriptFieldEngineObject,
    kScriptFieldValueTypeCount,
    // No command of its own: a nested object when the class allows it.
    kScriptFieldNone = -1
};

// The command functions of one transfer kind: for each value type its
// single-value instance and its element instance, then the nested-object,
// collection and callback commands.
struct SerializationCommandTable
{
    SerializationCommandFunction* single[kScriptFieldValueTypeCount];
    SerializationCommandFunction* element[kScriptFieldValueTypeCount];
    SerializationCommandFunction* managedObject;
    SerializationCommandFunction* managedObjectElements;
    SerializationCommandFunction* linearCollection;
    SerializationCommandFunction* invokeMethod;
};

// Defined by the file of each kind's commands.
template<class TransferFunction>
const SerializationCommandTable& SerializationCommandTableFor();
template<bool kSwap> class StreamedBinaryRead;
template<bool kSwap> class StreamedBinaryWrite;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template<>
const SerializationCommandTable& SerializationCommandTableFor<StreamedBinaryRead<false>>();
template<>
const SerializationCommandTable& SerializationCommandTableFor<StreamedBinaryRead<true>>();
template<>
const SerializationCommandTable& SerializationCommandTableFor<StreamedBinaryWrite<false>>();
template<>
const SerializationCommandTable& SerializationCommandTableFor<SafeBinaryRead>();
template<>
const SerializationCommandTable& SerializationCommandTableFor<ProxyTransfer>();
template<>
const SerializationCommandTable& SerializationCommandTableFor<RemapPPtrTransfer>();

struct BuildSerializationCommandQueueArgs
{
    // The class whose own fields this call lists (a base class during the walk up).
    MonoClass* klass;
    // The most-derived class of the build.
    MonoClass* rootClass;
    const CommonScriptingClasses* commonClasses;
    // 0 for the script class itself, one more per nested object or element level.
    int depth;
    TransferRequestSignature signature;
};

// One candidate field.
struct TransferField_Info
{
    MonoClassField* field;
    MonoClass* fieldClass;
    MonoType* fieldType;
    int typeCode;
    int fieldFlags;
    const char* name;
    TransferRequestSignature signature;
    int depth;
    const CommonScriptingClasses* commonClasses;
    TransferMetaFlags metaFlags;
};

// A collection field: depth is one more than the field's.
struct TransferArrayField_Info : TransferField_Info
{
    MonoClass* elementClass;
    int elementTypeCode;
};

void BuildSerializationCommandQueue(const SerializationCommandTable& table, const BuildSerializationCommandQueueArgs& args,
                                    SerializationCommandQueueBuilder& builder, AllowNameConversions*& allowNameConversions,
                                    bool isBaseClass);

template<class TransferFunction>
void BuildSerializationCommandQueueFor(const BuildSerializationCommandQueueArgs& args, SerializationCommandQueueBuilder& builder,
                                       AllowNameConversions*& allowNameConversions, bool isBaseClass)
{
    BuildSerializationCommandQueue(SerializationCommandTableFor<TransferFunction>(), args, builder, allowNameConversions, isBaseClass);
}

// The ordered selection rules; sets field.metaFlags. klass declares the field.
bool ShouldTransferField(SerializationCommandQueueBuilder& builder, MonoClass* klass, int depth, TransferField_Info& field,
                         const CommonScriptingClasses& commonClasses);
// Serializable, concrete, no interface, not from the core library, from an
// assembly the scripting host loaded.
bool CanTransferTypeAsNestedObject(MonoClass* klass);
// The row of the field-type table for a class and its type code. Adds the row's
// meta flags and says whether the type can hold an engine object reference. An
// enum of an unsupported underlying type logs its error (once per field) and
// gives kScriptFieldNone.
int ClassifyScriptFieldType(MonoClass* klass, int typeCode, MonoClassField* field, const CommonScriptingClasses& commonClasses,
                            TransferMetaFlags& metaFlags, bool& canHoldObjectReferences);
