// The managed-memory operations of the script field commands: field addresses,
// reference loads and stores, objects made for null fields and elements, the
// native objects behind the engine's value wrappers, and object references
// (a stored reference becomes its object's wrapper through the host's
// ScriptFieldReferenceToObject).
//
// The collector is generational and moves objects: every reference stored into
// managed memory here goes through its write barrier, and nothing keeps a
// managed pointer beyond the running transfer (whose native stack the collector
// scans, pinning what it finds there).
#pragma once

#include <string>

#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/ScriptSerialization/SerializationCommand.h"

// Strings staged during one command live in temporary memory.
typedef std::basic_string<char, std::char_traits<char>, LabelAllocator<char, kMemTempAllocId>> ScriptingTempString;

MonoObject* LoadScriptingReference(const void* address);
// Stores with the collector's write barrier; the address may lie in an object,
// in an array or in a struct held by either.
void StoreScriptingReference(void* address, MonoObject* value);

// A new object of the class with its default constructor run; an exception the
// constructor throws is logged and the object is used as constructed. Null only
// when no object can be made.
MonoObject* NewScriptingObjectConstructed(MonoClass* klass);
// A new object without any constructor.
MonoObject* NewScriptingObjectUnconstructed(MonoClass* klass);

// The object a class-typed field (at offset, of fieldClass) holds. A null field
// gets a new constructed object, written into the field when store is true.
// Without holder data: {true, null, null}.
GeneralMonoObject GetOrCreateObjectStoredInField(const GeneralMonoObject& holder, int offset, MonoClass* fieldClass, bool store);

// The native object whose address a managed wrapper of a native class
// (AnimationCurve, Gradient) holds in its first field; null for a null wrapper
// or one without a native object (reported once per class).
void* NativeObjectOfScriptingWrapper(MonoObject* wrapper);

// 0 for null.
int InstanceIDOfScriptingReference(MonoObject* wrapper);

// A new managed string of the text up to its first zero byte, taken as UTF-8
// (the empty string for text the runtime refuses).
MonoObject* NewScriptingStringFromText(const char* text);
// The UTF-8 text of a managed string up to its first zero character; empty for null.
void ScriptingStringToNative(MonoObject* text, ScriptingTempString& output);

// The managed array class machinery the element functions use.
MonoArray* NewScriptingArray(MonoClass* elementClass, int count);
int ScriptingArrayLength(MonoArray* array);
char* ScriptingArrayElementAddress(MonoArray* array, int index, int elementSize);
MonoObject* LoadScriptingArrayElement(MonoArray* array, int index);
void StoreScriptingArrayElement(MonoArray* array, int index, MonoObject* value);
bool ScriptingClassIsValueType(MonoClass* klass);
int ScriptingClassArrayElementSize(MonoClass* klass);

// Calls a serialization callback on an object or on the raw data of a struct;
// an exception is logged and goes no further.
void InvokeSerializationCallback(ScriptingMethodMono method, void* target);
// Runs "InternalOnAfterDeserialize" of the engine's GUIStyle class on a style
// whose native value was just replaced, when the class has the method; an
// exception is logged and goes no further.
void InvokeGUIStyleAfterDeserialize(MonoObject* style);

// Logs that a field's elements were to come from a resource image, which script
// fields never use: the field is not read.
void ReportResourceImageScriptField(const char* fieldName);
// Logs that a nested object could not be made, so its fields are not transferred.
void ReportMissingNestedObject(const char* fieldName);
