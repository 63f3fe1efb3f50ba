// The base of the asset classes: an object with a name, stored as "m_Name".
#pragma once

#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/EditorExtension.h"

class NamedObject : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    NamedObject(MemLabelId label, ObjectCreationMode mode);
    ~NamedObject() override;

    const char* GetName() const override { return m_Name.c_str(); }
    // Copies the text under the object's own label; an equal text changes nothing.
    void SetName(const char* name) override;

protected:
    void ThreadedCleanup();

private:
    ConstantString m_Name;
};
