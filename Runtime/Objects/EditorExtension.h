// The base of game objects, components and (through NamedObject) assets.
#pragma once

#include "Runtime/Objects/Object.h"

class EditorExtension : public Object
{
    VEZOD_DECLARE_OBJECT_CLASS(EditorExtension, Object)

public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode);
    ~EditorExtension() override;

protected:
    void ThreadedCleanup() {}
};
