// Arrays that bindings hand to scripts or read from them. Every write is kept
// inside the managed array, every reference stored goes through the collector's
// write barrier, and a raise leaves no native buffer half filled.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class Object;

namespace Bindings
{
// 0 for a null array.
size_t ScriptingArrayLength(MonoArray* array);

// A new array of the managed class of the class ID, element i the wrapper of
// objects[i] (null for a null entry).
MonoArray* CreateScriptingArrayFromVezodObjects(Object* const* objects, size_t count, int classID);

template<class Container>
MonoArray* CreateScriptingArrayFromVezodObjects(const Container& objects, int classID)
{
    return CreateScriptingArrayFromVezodObjects(reinterpret_cast<Object* const*>(objects.data()), objects.size(), classID);
}

// Writes the wrappers of the objects named by the instance IDs (loaded from
// their files when not in memory; 0 gives null) into the array from startIndex
// on, then nulls the rest. An array too short for them all takes what fits and
// the shortfall is logged as an error. Result: the number of instance IDs.
size_t FillScriptingArrayFromInstanceIDs(MonoArray* array, const int* instanceIDs, size_t count, size_t startIndex);

template<class Container>
size_t FillScriptingArrayFromVezodObjects(MonoArray* array, const Container& references, size_t startIndex)
{
    std::vector<int> instanceIDs;
    instanceIDs.reserve(references.size());
    for (const auto& reference : references)
        instanceIDs.push_back(reference.GetInstanceID());
    return FillScriptingArrayFromInstanceIDs(array, instanceIDs.data(), instanceIDs.size(), startIndex);
}

// The UTF-8 text of each element (empty for a null element or a null array).
void StringScriptingToVector(MonoArray* array, std::vector<std::string>& result);
// A new managed string array holding the texts in order.
MonoArray* StringVectorToScripting(const std::vector<std::string>& texts);

// The element at the index of an array of class instances; false after raising
// "Element %d is null" (pending) for a null element.
bool ScriptingClassArrayElement(MonoArray* array, size_t index, MonoObject*& element);

// Converts each managed instance of the array with the converter; a null
// element empties the destination and raises "Element %d is null".
template<class T, class Converter>
void ScriptingClassArrayToDynamicArray(MonoArray* array, dynamic_array<T>& destination, Converter convert)
{
    destination.clear();
    size_t count = ScriptingArrayLength(array);
    destination.resize_initialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* element = nullptr;
        if (!ScriptingClassArrayElement(array, i, element))
        {
            destination.clear();
            return;
        }
        convert(element, destination[i]);
    }
}

// A new array of the class, one new instance per entry, filled by the converter.
MonoObject* NewScriptingClassInstance(MonoClass* klass);
MonoArray* NewScriptingClassArray(MonoClass* klass, size_t count);
void SetScriptingClassArrayElement(MonoArray* array, size_t index, MonoObject* element);

template<class Container, class Converter>
MonoArray* VectorToScriptingClassArray(const Container& entries, MonoClass* klass, Converter convert)
{
    MonoArray* array = NewScriptingClassArray(klass, entries.size());
    size_t i = 0;
    for (const auto& entry : entries)
    {
        MonoObject* instance = NewScriptingClassInstance(klass);
        if (instance != nullptr)
            convert(entry, instance);
        SetScriptingClassArrayElement(array, i++, instance);
    }
    return array;
}
}  // namespace Bindings
