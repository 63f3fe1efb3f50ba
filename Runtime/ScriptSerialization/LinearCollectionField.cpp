/*
 * Turns an array or List<T> field into one pair of element array and count, so callers read and
 * write both kinds alike. The constructor settles which kind it is and which object holds the
 * array field; GetArray and SetArray then work through that choice. For a list the container is
 * the list object itself, and its count is kept beside the item array.
 */
#include "Runtime/ScriptSerialization/LinearCollectionField.h"

#include <cstring>

#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/ScriptSerialization/ScriptingFieldAccess.h"

namespace
{
// The runtime's element-type code of a one-dimensional array.
constexpr int kLinearArrayTypeCode = 29;
}  // namespace

LinearCollectionField::LinearCollectionField(const GeneralMonoObject& instance, const StaticTransferFieldInfo& field)
    : m_ArrayField(nullptr), m_Container{true, nullptr, nullptr}, m_ElementClass(nullptr), m_IsArray(false), m_ListField(nullptr),
      m_Owner{true, nullptr, nullptr}, m_SizeField(nullptr)
{
    if (field.typeCode == kLinearArrayTypeCode)
    {
        m_ArrayField = field.field;
        // An array field sits in the instance itself, so the instance is the container and m_Owner
        // stays empty.
        m_Container = instance;
        m_IsArray = true;
        m_ElementClass = scripting_type_get_class_or_element_class(scripting_field_get_type(field.field));
        return;
    }
    m_ArrayField = Scripting::BackingArrayFieldForListOfT(field.fieldClass);
    if (m_ArrayField == nullptr)
        return;
    m_SizeField = scripting_class_get_field_from_name(field.fieldClass, "_size");
    m_Container = GetOrCreateObjectStoredInField(instance, field.offset, field.fieldClass, false);
    // Keeps the address of the caller's field description, so that description must outlive this
    // object.
    m_ListField = &field;
    m_Owner = instance;
    m_ElementClass = scripting_type_get_class_or_element_class(scripting_field_get_type(m_ArrayField));
}

ArrayInfo LinearCollectionField::GetArray() const
{
    if (m_ArrayField == nullptr || m_Container.data == nullptr)
        return {nullptr, -1};
    MonoArray* array =
        reinterpret_cast<MonoArray*>(LoadScriptingReference(ScriptingFieldAddress(m_Container, scripting_field_get_offset(m_ArrayField))));
    if (array == nullptr)
        return {nullptr, -1};
    // A list's item array can be longer than its count: 8 slots with 5 in use gives 5, not 8.
    return {array, m_IsArray ? ScriptingArrayLength(array) : GetSizeFieldFromListObject()};
}

void LinearCollectionField::SetArray(const ArrayInfo& info)
{
    if (m_ArrayField == nullptr || m_Container.data == nullptr)
        return;
    StoreScriptingReference(ScriptingFieldAddress(m_Container, scripting_field_get_offset(m_ArrayField)),
                            reinterpret_cast<MonoObject*>(info.array));
    if (m_IsArray)
        return;
    SetSizeFieldInListObject(info.count);
    // Needed when the constructor made the list: until this store the field still holds null.
    if (m_Owner.data != nullptr)
        StoreScriptingReference(ScriptingFieldAddress(m_Owner, m_ListField->offset), static_cast<MonoObject*>(m_Container.data));
}

int LinearCollectionField::GetSizeFieldFromListObject() const
{
    if (m_SizeField == nullptr || m_Container.data == nullptr)
        return 0;
    int32_t size;
    memcpy(&size, ScriptingFieldAddress(m_Container, scripting_field_get_offset(m_SizeField)), sizeof(size));
    return size;
}

void LinearCollectionField::SetSizeFieldInListObject(int size)
{
    // An array field has no m_SizeField, so the call does nothing there.
    if (m_SizeField == nullptr || m_Container.data == nullptr)
        return;
    int32_t value = size;
    memcpy(ScriptingFieldAddress(m_Container, scripting_field_get_offset(m_SizeField)), &value, sizeof(value));
}
