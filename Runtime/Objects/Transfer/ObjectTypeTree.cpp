// The object entry point of the type tree generator, apart from the transfer
// itself so that code without the object model (the fuzz targets) can build
// type trees of plain stored records.
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"

VEZOD_INTERFACE_SLOT(ITypeTreeScriptingInstances, s_ScriptingInstances, GetTypeTreeScriptingInstances, SetTypeTreeScriptingInstances);

void GenerateTypeTree(Object& object, TypeTree& tree, TransferInstructionFlags flags)
{
    tree = TypeTree(tree.GetMemoryLabel());
    const int classID = object.GetClassIDVirtualInternal();
    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    size_t instanceSize = rtti != nullptr && rtti->size > 0 ? static_cast<size_t>(rtti->size) : 0;
    ProxyTransfer proxy(tree, flags, &object, instanceSize);
    if (classID == kMonoBehaviourClassID)
    {
        void* instance = nullptr;
        size_t size = 0;
        if (s_ScriptingInstances != nullptr)
            s_ScriptingInstances->GetScriptingInstance(object, instance, size);
        proxy.SetScriptingObject(instance, size);
    }
    object.VirtualRedirectTransfer(proxy);
}
