// Managed types that stand for engine classes, for tools and tests while the scripting
// host is not there: a type is an engine class, an object's wrapper class is its own
// class, and one class derives from another as the engine classes do. Installed as the
// bundle loader's scripting services, it lets assets be loaded "by type".
#pragma once

#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"

class NativeClassTypeServices : public IAssetBundleScriptingServices
{
public:
    // The type object of an engine class (a handle that is never read).
    static MonoObject* TypeOf(int classID);
    // Objects of the class then have no wrapper.
    void SetWithoutWrapper(int classID) { m_WithoutWrapper = classID; }

    MonoClass* ClassFromSystemTypeInstance(MonoObject* type) override;
    MonoClass* GetWrapperClass(Object& object) override;
    bool IsSubclassOf(MonoClass* klass, MonoClass* parent) override;

private:
    int m_WithoutWrapper = -1;
};
