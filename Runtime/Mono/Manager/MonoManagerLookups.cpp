// MonoManager: assembly indices and the lookups of classes and static methods.
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/File.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// Gives two spellings of one path the same text so they can be compared with ==. Only separators
// are unified, so "a\b.dll" becomes "a/b.dll"; letter case is kept, and paths differing in case
// stay different.
std::string NormalizedAbsolutePath(const std::string& path)
{
    std::string absolute = PathToAbsolutePath(path);
    for (char& c : absolute)
    {
        if (c == '\\')
            c = '/';
    }
    return absolute;
}

// Accepts a null class so that callers can pass a class lookup's result straight in. The -1
// matches any parameter count, so this cannot tell overloads of one name apart.
MonoMethod* FindMethodInClass(MonoClass* klass, const char* methodName)
{
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}
}  // namespace

// The index must be valid for m_AssemblyNames, since it is not checked here. The path is built
// from the name alone, so it is also available for an assembly whose image is not loaded.
std::string MonoManager::GetAssemblyPath(int index) const
{
    return AppendPathName("Managed", m_AssemblyNames[static_cast<size_t>(index)]);
}

// The name is reported only while the slot holds an image: an assembly that is listed but not
// loaded gives an empty string, as does an index out of range.
std::string MonoManager::GetAssemblyName(int index) const
{
    if (index < 0 || index >= GetImageCount() || m_ScriptImages[static_cast<size_t>(index)] == nullptr)
        return std::string();
    return m_AssemblyNames[static_cast<size_t>(index)];
}

// Null means either an index out of range or a slot without an image; GetAssembly passes both
// cases on as null.
MonoImage* MonoManager::GetImage(int index) const
{
    return index >= 0 && index < GetImageCount() ? m_ScriptImages[static_cast<size_t>(index)] : nullptr;
}

MonoAssembly* MonoManager::GetAssembly(int index) const
{
    MonoImage* image = GetImage(index);
    return image != nullptr ? mono_image_get_assembly(image) : nullptr;
}

// The match is exact, including case and any extension held in m_AssemblyNames. An index found
// here may still belong to a slot with no image.
int MonoManager::GetAssemblyIndexFromAssemblyName(const std::string& name) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Expects a loaded image: empty slots hold null and are compared like the others.
int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_ScriptImages.size(); ++i)
    {
        if (m_ScriptImages[i] == image)
            return static_cast<int>(i);
    }
    return -1;
}

// Uses the image's position as an index into the names, so both vectors must keep the same order.
// The size test covers an image slot that has no name.
std::string MonoManager::GetAssemblyIdentifierFromImage(MonoImage* image) const
{
    int index = GetAssemblyIndexFromImage(image);
    return index >= 0 && static_cast<size_t>(index) < m_AssemblyNames.size() ? m_AssemblyNames[static_cast<size_t>(index)] : std::string();
}

// Entries below kScriptAssemblies are left out, so a path to one of those gives false even though
// the manager lists it.
bool MonoManager::IsThisFileAnAssemblyThatCouldChange(const std::string& path) const
{
    std::string absolute = NormalizedAbsolutePath(path);
    for (size_t i = kScriptAssemblies; i < m_AssemblyNames.size(); ++i)
    {
        if (NormalizedAbsolutePath(GetAssemblyPath(static_cast<int>(i))) == absolute)
            return true;
    }
    return false;
}

// Corlib is asked first, so its class wins over a script class with the same name and namespace.
// After that the lowest image index wins, and slots without an image are skipped.
MonoClass* MonoManager::GetMonoClass(const char* name, const char* nameSpace) const
{
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, name))
        return klass;
    for (MonoImage* image : m_ScriptImages)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

// Unlike GetMonoClass this does not ask corlib; only the images in m_ScriptImages are searched.
MonoClass* MonoManager::GetMonoClassCaseInsensitive(const char* name, const char* nameSpace) const
{
    for (MonoImage* image : m_ScriptImages)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name_case(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

// Each image contributes at most one class, because the lookup returns a single match. The result
// follows image order and is empty when nothing matches.
std::vector<MonoClass*> MonoManager::GetMonoClassesCaseInsensitive(const char* name) const
{
    std::vector<MonoClass*> classes;
    for (MonoImage* image : m_ScriptImages)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name_case(image, nullptr, name))
            classes.push_back(klass);
    }
    return classes;
}

MonoClass* MonoManager::GetMonoClassWithAssemblyName(const char* className, const char* nameSpace, const char* assemblyName) const
{
    if (className == nullptr || nameSpace == nullptr || assemblyName == nullptr)
        return nullptr;
    MonoImage* image = nullptr;
    if (strcmp(assemblyName, kCorLibAssemblyName) == 0)
    {
        image = mono_get_corlib();
    }
    else
    {
        // The manager's own list decides before Mono's loaded assemblies. A listed name whose
        // image is missing ends in null and does not fall through to the search below.
        int index = GetAssemblyIndexFromAssemblyName(assemblyName);
        if (index >= 0)
        {
            image = GetImage(index);
        }
        else
        {
            std::string name = assemblyName;
            // Only a "dll" extension is removed: "Foo.dll" is looked up as "Foo", while "Foo.Bar"
            // keeps its full name.
            if (GetPathNameExtension(name) == "dll")
                name = DeletePathNameExtension(name);
            MonoAssembly* assembly = mono_vezod_assembly_loaded(name.c_str());
            image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
        }
    }
    return image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
}

MonoClass* MonoManager::GetBuiltinMonoClass(const char* name, bool optional) const
{
    return GetBuiltinMonoClass(name, kEngineNameSpace, optional);
}

// A missing engine image is handled like a missing class. The optional flag only silences the
// error; callers get null in both cases and must test for it.
MonoClass* MonoManager::GetBuiltinMonoClass(const char* name, const char* nameSpace, bool optional) const
{
    MonoImage* image = GetEngineImage();
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr;
    if (klass == nullptr && !optional)
        ErrorString(Format("Mono Class %s couldn't be found! This might lead to random crashes later on!", name).c_str());
    return klass;
}

MonoMethod* FindStaticMonoMethod(MonoImage* image, const char* className, const char* nameSpace, const char* methodName)
{
    if (image == nullptr)
        return nullptr;
    return FindMethodInClass(mono_class_from_name(image, nameSpace, className), methodName);
}

// Without a manager only corlib can be searched, so corlib methods can still be found then.
MonoMethod* FindStaticMonoMethod(const char* nameSpace, const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetMonoClass(className, nameSpace) : mono_class_from_name(mono_get_corlib(), nameSpace, className);
    return FindMethodInClass(klass, methodName);
}

// The first namespace that has the class decides. If that class lacks the method the result is
// null, and a class of the same name in a later namespace is not tried.
MonoMethod* FindStaticMonoMethod(const char* className, const char* methodName)
{
    static const char* const kNameSpaces[] = {"VezodEngine", "VezodEditor", "VezodEditorInternal"};
    for (const char* nameSpace : kNameSpaces)
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* klass = manager != nullptr ? manager->GetMonoClass(className, nameSpace) : nullptr;
        if (klass != nullptr)
            return FindMethodInClass(klass, methodName);
    }
    return nullptr;
}
