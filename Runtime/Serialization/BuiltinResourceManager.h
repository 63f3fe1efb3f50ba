// The objects of the built-in resources file that ships with the player (shaders,
// the default font, primitive meshes, the GUI skin), found by class and name.
//
// A fixed table binds each name to the object's local identifier in the file;
// it is registered when graphics start, objects load on first request and are
// destroyed when graphics or the engine shut down. Names match exactly (no case
// folding, no path handling). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassIDs.h"

class Object;

class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;  // static text, never copied
        ClassIDType classID;
        int64_t fileID;
        int cachedInstanceID;

        // By name (strcmp), then by class ID.
        bool operator<(const Resource& other) const;
    };

    BuiltinResourceManager();

    static void InitializeAllResources();
    static bool AreResourcesInitialized();
    static void StaticInitialize();
    static void StaticDestroy();

    void InitializeResources();
    Object* GetResource(ClassIDType classID, const char* name);
    template<class T>
    T* GetResource(const char* name) { return static_cast<T*>(GetResource(T::GetClassIDStatic(), name)); }
    int GetResourceInstanceID(ClassIDType classID, const char* name) const;
    std::vector<Object*> GetAllResources();
    void DestroyAllResources();

    void RegisterResource(int64_t fileID, const char* name, ClassIDType classID);
    void RegisterShader(int64_t fileID, const char* name, const char* shaderName);
    int RegisterResourceInternal(int64_t fileID, const char* name, ClassIDType classID, const char* unused);

    const std::vector<Resource>& GetResources() const { return m_Resources; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    bool AreLookupsEnabled() const { return m_LookupsEnabled; }

private:
    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
    bool m_LookupsEnabled;
};

// Null before StaticInitialize and after StaticDestroy.
BuiltinResourceManager* GetBuiltinResourceManager();
