// Access to one array or List<T> field of one instance: the managed array that
// holds its elements and their count.
//
// A list is never serialized as an object: only its item array and its count
// take part (its version field is left alone). Both are found by name, so the
// core library's field order does not matter.
#pragma once

#include "Runtime/ScriptSerialization/SerializationCommand.h"

class LinearCollectionField
{
public:
    // For a list field that holds null a new list is made (its constructor run)
    // but not stored: SetArray stores it. Without instance data nothing is made.
    LinearCollectionField(const GeneralMonoObject& instance, const StaticTransferFieldInfo& field);

    // {null, -1} when the field (or the list's item array) holds null.
    ArrayInfo GetArray() const;
    // Stores the array; for a list also its count, then the list into the field.
    void SetArray(const ArrayInfo& info);
    MonoClass* GetElementClass() const { return m_ElementClass; }
    bool IsValid() const { return m_ArrayField != nullptr; }

    int GetSizeFieldFromListObject() const;
    void SetSizeFieldInListObject(int size);

private:
    MonoClassField* m_ArrayField;
    GeneralMonoObject m_Container;
    MonoClass* m_ElementClass;
    bool m_IsArray;
    const StaticTransferFieldInfo* m_ListField;
    GeneralMonoObject m_Owner;
    MonoClassField* m_SizeField;
};
