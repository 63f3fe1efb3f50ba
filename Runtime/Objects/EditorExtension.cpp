/*
 * Registers EditorExtension with the class system: a static object ties its class ID to
 * RegisterClass_EditorExtension, which supplies the class's RegisterClass function and null for
 * the three remaining arguments.
 */
#include "Runtime/Objects/EditorExtension.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(EditorExtension, kObjectClassFlagsNone)

EditorExtension::EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode)
{
}

EditorExtension::~EditorExtension()
{
    ThreadedCleanup();
}

void RegisterClass_EditorExtension()
{
    RegisterInitializeClassCallback(kEditorExtensionClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_EditorExtensionRegistration(kEditorExtensionClassID, RegisterClass_EditorExtension);
