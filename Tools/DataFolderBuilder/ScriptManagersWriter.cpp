/*
 * Owns the two manager objects, fills them from names and methods, and serializes them into a file
 * writer. The initialise-on-load data is a set of lists that refer to each other by index: methods
 * name their class, classes name their assembly and name space, and the execution orders name
 * methods. Entries are only appended, so an index once given out stays valid. AddTo stores the
 * state of that moment, so it comes after all other calls.
 */
#include "Tools/DataFolderBuilder/ScriptManagersWriter.h"

#include <algorithm>

#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/Manager/RuntimeInitializeOnLoadManager.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// Gives the index of the name, appending it when it is not listed yet.
int IndexOf(std::vector<std::string>& names, const std::string& name)
{
    auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end())
        return static_cast<int>(found - names.begin());
    names.push_back(name);
    return static_cast<int>(names.size()) - 1;
}
}  // namespace

ScriptManagerSet::ScriptManagerSet()
    : m_Scripts(static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault))),
      m_InitializeOnLoad(static_cast<RuntimeInitializeOnLoadManager*>(
          Object::Produce(kRuntimeInitializeOnLoadManagerClassID, 0, kMemBaseObject, kCreateObjectDefault)))
{
    // Gives the script manager its fixed leading entries even when no game assembly is ever named.
    SetScriptAssemblies({});
}

ScriptManagerSet::~ScriptManagerSet()
{
    DestroySingleObject(m_Scripts);
    DestroySingleObject(m_InitializeOnLoad);
}

void ScriptManagerSet::SetScriptAssemblies(const std::vector<std::string>& names)
{
    // The first game assembly gets index 2. The list is made anew from this call's names, so all
    // of them must be passed together.
    std::vector<std::string> all = {kEngineAssemblyName, ""};
    all.insert(all.end(), names.begin(), names.end());
    m_Scripts->SetAssemblyNames(all);
}

void ScriptManagerSet::AddInitializeOnLoadMethod(const std::string& assembly, const std::string& nameSpace, const std::string& className,
                                                 const std::string& method, bool beforeScene, bool engineMethod)
{
    RuntimeInitializeOnLoadManager& manager = *m_InitializeOnLoad;
    int assemblyIndex = IndexOf(manager.m_AssemblyNames, assembly);
    int nameSpaceIndex = IndexOf(manager.m_NamespaceNames, nameSpace);
    int classIndex = -1;
    for (size_t i = 0; i < manager.m_ClassInfos.size(); ++i)
    {
        const RuntimeInitializeOnLoadManager::ClassInfo& info = manager.m_ClassInfos[i];
        // All three must match: classes of one name in two name spaces get separate records.
        if (info.m_AssemblyNameIndex == assemblyIndex && info.m_NamespaceIndex == nameSpaceIndex && info.m_ClassName == className)
            classIndex = static_cast<int>(i);
    }
    if (classIndex < 0)
    {
        RuntimeInitializeOnLoadManager::ClassInfo info;
        info.m_AssemblyNameIndex = assemblyIndex;
        info.m_NamespaceIndex = nameSpaceIndex;
        info.m_ClassName = className;
        // The method's own record is appended further down, so the present size is the index it
        // will get.
        info.m_MethodIndex = static_cast<int>(manager.m_ClassMethodInfos.size());
        info.m_IsVezodClass = engineMethod;
        manager.m_ClassInfos.push_back(info);
        classIndex = static_cast<int>(manager.m_ClassInfos.size()) - 1;
    }
    ++manager.m_ClassInfos[static_cast<size_t>(classIndex)].m_NumOfMethods;

    RuntimeInitializeOnLoadManager::ClassMethodInfo methodInfo;
    methodInfo.m_ClassIndex = classIndex;
    methodInfo.m_MethodName = method;
    // Phase and owner together choose one of four lists, each with a numbering of its own.
    std::vector<int>& order = beforeScene ? (engineMethod ? manager.m_BeforeVezodMethodExecutionOrders : manager.m_BeforeMethodExecutionOrders)
                                          : (engineMethod ? manager.m_AfterVezodMethodExecutionOrders : manager.m_AfterMethodExecutionOrders);
    // Taken before the list grows, so it is the method's position there. If the third method
    // overall is the first of its list, it gets order number 0 and the list receives its index, 2.
    methodInfo.m_OrderNumber = static_cast<int>(order.size());
    manager.m_ClassMethodInfos.push_back(methodInfo);
    order.push_back(static_cast<int>(manager.m_ClassMethodInfos.size()) - 1);
}

void ScriptManagerSet::AddScript(Object& script)
{
    m_Scripts->GetScriptManager().RegisterRuntimeScript(&script);
}

int64_t ScriptManagerSet::AddTo(SerializedFileWriter& writer, int64_t firstLocalIdentifier, TransferInstructionFlags flags)
{
    // A first identifier of 5 puts the managers at 5 and 6 and answers 7.
    writer.AddObject(*m_Scripts, firstLocalIdentifier, flags);
    writer.AddObject(*m_InitializeOnLoad, firstLocalIdentifier + 1, flags);
    return firstLocalIdentifier + 2;
}
