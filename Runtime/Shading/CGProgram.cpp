/*
 * Keeps one program text together with a class name cut from it, and registers the type under its
 * class ID.
 */
#include "Runtime/Shading/CGProgram.h"

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(CGProgram, kObjectClassFlagsNone)

CGProgram::CGProgram(MemLabelId label, ObjectCreationMode mode) : TextAsset(label, mode) {}

CGProgram::~CGProgram()
{
    ThreadedCleanup();
}

void CGProgram::SetCGProgram(const std::string& text)
{
    m_CGProgram = text;
    // Derived again on each set, so the name cannot lag behind the text.
    m_ScriptClassName = GetLastPathNameComponent(text);
}

void RegisterClass_CGProgram()
{
    RegisterInitializeClassCallback(kCGProgramClassID, &CGProgram::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_CGProgramRegistration(kCGProgramClassID, RegisterClass_CGProgram);
