// Engine classes the scripting-host tests add to the registry.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/Manager/MonoScriptManager.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/NamedObject.h"

// IDs the fixed class table leaves free.
constexpr ClassIDType kMonoTestComponentClassID = static_cast<ClassIDType>(315);
constexpr ClassIDType kTestMonoScriptClassID = static_cast<ClassIDType>(316);

// A plain engine component; the test scripts hold a managed class of the same
// name outside the engine assembly.
class MonoTestComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(MonoTestComponent, Vezod::Component)

public:
    MonoTestComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
};

// Script assets (class 115) come with a later part of the host. This stand-in
// registers under them, so the registry's class checks see a script, and
// answers the registry's questions from its own fields.
class TestMonoScriptBase : public NamedObject
{
public:
    typedef NamedObject Super;
    static constexpr ClassIDType kClassID = kMonoScriptClassID;
    static void RegisterClass();
    TestMonoScriptBase(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

class TestMonoScript : public TestMonoScriptBase
{
    VEZOD_DECLARE_OBJECT_CLASS(TestMonoScript, TestMonoScriptBase)

public:
    TestMonoScript(MemLabelId label, ObjectCreationMode mode) : TestMonoScriptBase(label, mode) {}

    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    MonoClass* klass = nullptr;
};

// Answers for TestMonoScript objects and records the scripts it was asked to make.
class TestRuntimeScriptQueries : public IRuntimeScriptQueries
{
public:
    std::string GetScriptClassName(Object& script) override;
    std::string GetNameSpace(Object& script) override;
    std::string GetAssemblyName(Object& script) override;
    MonoClass* GetClass(Object& script) override;
    Object* CreateMonoScriptFromScriptingType(MonoClass* klass) override;

    std::vector<MonoClass*> created;
};

void RegisterMonoTestClasses();
