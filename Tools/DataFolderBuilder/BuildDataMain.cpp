// vezod-build-data: writes one serialized file for a data folder.
//
//   vezod-build-data [options] OUTPUT
//     --version N            format version 2 to 15 (default 15)
//     --big-endian           metadata and object data big-endian
//     --no-type-trees        store no type trees (the engine version must then match)
//     --engine-version TEXT  default "5.2.0v3"
//     --platform N           target platform (default 2)
//     --external PATH[:GUID[:TYPE]]   an external reference (GUID: 32 hex digits)
//     --script FILE:ID       a script type (local file index, local identifier)
//     --object ID:CLASS[:HEX[:SCRIPT]]  an object with the given stored bytes
//     --check                reopen the written file with the player's reader
//   The settings managers of a "mainData" (player, input, build and quality
//   settings with their defaults, local identifiers 1 to 4):
//     --managers             add them
//     --scene PATH           a scene of the build settings, in build order (adds them)
//     --plugin NAME          a preloaded native plug-in (adds them)
//     --company NAME, --product NAME
//     --screen WxH           the default screen size
//     --windowed             the default screen mode is a window
//     --no-resolution-dialog the resolution dialog does not show
//     --quality N            the current quality level
//   The scripting host's managers (the script manager and the initialise-on-load
//   manager, local identifiers 5 and 6 after the settings managers, else 1 and 2):
//     --assembly NAME        a script assembly of the Managed folder, in load order (adds them)
//     --initialize-on-load ASSEMBLY:NAMESPACE:CLASS:METHOD[:before]
//                            a static method to run after (or before) the first scene (adds them)
//
// Exits 0 when the file was written (and, with --check, opened again).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tools/DataFolderBuilder/GlobalManagersWriter.h"
#include "Tools/DataFolderBuilder/ScriptManagersWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
struct ObjectArgument
{
    long long identifier = 0;
    int classID = 0;
    std::vector<uint8_t> bytes;
    int scriptIndex = -1;
};

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

bool ParseHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2)
    {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        unsigned long value = strtoul(pair, &end, 16);
        if (*end != 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

struct ManagerArguments
{
    bool add = false;
    std::vector<std::string> scenes;
    std::vector<std::string> plugins;
    std::string company, product;
    int width = 0, height = 0;
    bool windowed = false;
    bool noResolutionDialog = false;
    int quality = -1;
};

// Managers are real engine objects: their classes are registered once.
void RegisterClassesOnce()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
}

void AddManagers(const ManagerArguments& arguments, SerializedFileWriter& writer)
{
    RegisterClassesOnce();
    GlobalManagerSet managers;
    managers.Build().m_Scenes = arguments.scenes;
    managers.Build().m_PreloadedPlugins = arguments.plugins;
    PlayerSettings& player = managers.Player();
    if (!arguments.company.empty())
        player.companyName = arguments.company;
    if (!arguments.product.empty())
        player.productName = arguments.product;
    if (arguments.width > 0 && arguments.height > 0)
    {
        player.defaultScreenWidth = arguments.width;
        player.defaultScreenHeight = arguments.height;
    }
    if (arguments.windowed)
        player.defaultIsFullScreen = false;
    if (arguments.noResolutionDialog)
        player.displayResolutionDialog = 0;
    if (arguments.quality >= 0)
        managers.Quality().m_CurrentQuality = arguments.quality;
    managers.AddTo(writer, 1);
}

struct ScriptManagerArguments
{
    bool add = false;
    std::vector<std::string> assemblies;
    std::vector<std::vector<std::string>> methods;
};

void AddScriptManagers(const ScriptManagerArguments& arguments, int64_t firstLocalIdentifier, SerializedFileWriter& writer)
{
    RegisterClassesOnce();
    ScriptManagerSet managers;
    managers.SetScriptAssemblies(arguments.assemblies);
    for (const std::vector<std::string>& method : arguments.methods)
        managers.AddInitializeOnLoadMethod(method[0], method[1], method[2], method[3], method.size() > 4 && method[4] == "before");
    managers.AddTo(writer, firstLocalIdentifier);
}

int Usage()
{
    fprintf(stderr, "usage: vezod-build-data [--version N] [--big-endian] [--no-type-trees] [--engine-version TEXT] [--platform N]\n"
                    "                        [--external PATH[:GUID[:TYPE]]]... [--script FILE:ID]... [--object ID:CLASS[:HEX[:SCRIPT]]]...\n"
                    "                        [--managers] [--scene PATH]... [--plugin NAME]... [--company NAME] [--product NAME]\n"
                    "                        [--screen WxH] [--windowed] [--no-resolution-dialog] [--quality N]\n"
                    "                        [--assembly NAME]... [--initialize-on-load ASSEMBLY:NAMESPACE:CLASS:METHOD[:before]]...\n"
                    "                        [--check] OUTPUT\n");
    return 2;
}

void StartRuntime()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    FileSystem::Start();
    InitializeAsyncReadManager();
}

int CheckFile(const std::string& path)
{
    SerializedFile* file = VEZOD_NEW(SerializedFile, kMemSerialization)();
    ResourceImageGroup noImages;
    int result = file->InitializeRead(path, noImages, 7168, 2, kNoTransferInstructionFlags);
    if (result == SerializedFile::kOpened)
        printf("%s: version %d, %s, %zu types, %zu objects, %zu externals\n", path.c_str(), file->GetFormatVersion(),
               file->IsBigEndian() ? "big-endian" : "little-endian", file->GetTypes().size(), file->GetObjects().size(),
               file->GetExternalRefs().size());
    else
        fprintf(stderr, "%s: the reader refused the file (%d)\n", path.c_str(), result);
    file->Release();
    return result == SerializedFile::kOpened ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    SerializedFileWriterOptions options;
    std::vector<ObjectArgument> objects;
    std::vector<std::pair<int, long long>> scripts;
    std::vector<FileIdentifier> externals;
    std::string output;
    bool check = false;
    ManagerArguments managers;
    ScriptManagerArguments scriptManagers;

    for (int i = 1; i < argc; ++i)
    {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--version" && hasValue)
            options.version = atoi(argv[++i]);
        else if (argument == "--big-endian")
            options.bigEndian = true;
        else if (argument == "--no-type-trees")
            options.typeTrees = false;
        else if (argument == "--engine-version" && hasValue)
            options.engineVersion = argv[++i];
        else if (argument == "--platform" && hasValue)
            options.targetPlatform = atoi(argv[++i]);
        else if (argument == "--check")
            check = true;
        else if (argument == "--managers")
            managers.add = true;
        else if (argument == "--scene" && hasValue)
        {
            managers.add = true;
            managers.scenes.push_back(argv[++i]);
        }
        else if (argument == "--plugin" && hasValue)
        {
            managers.add = true;
            managers.plugins.push_back(argv[++i]);
        }
        else if (argument == "--company" && hasValue)
            managers.company = argv[++i];
        else if (argument == "--product" && hasValue)
            managers.product = argv[++i];
        else if (argument == "--screen" && hasValue)
        {
            if (sscanf(argv[++i], "%dx%d", &managers.width, &managers.height) != 2 || managers.width <= 0 || managers.height <= 0)
                return Usage();
        }
        else if (argument == "--windowed")
            managers.windowed = true;
        else if (argument == "--no-resolution-dialog")
            managers.noResolutionDialog = true;
        else if (argument == "--quality" && hasValue)
            managers.quality = atoi(argv[++i]);
        else if (argument == "--assembly" && hasValue)
        {
            scriptManagers.add = true;
            scriptManagers.assemblies.push_back(argv[++i]);
        }
        else if (argument == "--initialize-on-load" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            if (parts.size() < 4 || parts.size() > 5 || (parts.size() == 5 && parts[4] != "before"))
                return Usage();
            scriptManagers.add = true;
            scriptManagers.methods.push_back(parts);
        }
        else if (argument == "--external" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            FileIdentifier external;
            external.pathName = parts[0];
            if (parts.size() > 1)
                external.guid = StringToGUID(parts[1]);
            if (parts.size() > 2)
                external.type = atoi(parts[2].c_str());
            externals.push_back(external);
        }
        else if (argument == "--script" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            if (parts.size() != 2)
                return Usage();
            scripts.push_back({atoi(parts[0].c_str()), atoll(parts[1].c_str())});
        }
        else if (argument == "--object" && hasValue)
        {
            std::vector<std::string> parts = Split(argv[++i], ':');
            ObjectArgument object;
            if (parts.size() < 2)
                return Usage();
            object.identifier = atoll(parts[0].c_str());
            object.classID = atoi(parts[1].c_str());
            if (parts.size() > 2 && !ParseHex(parts[2], object.bytes))
                return Usage();
            if (parts.size() > 3)
                object.scriptIndex = atoi(parts[3].c_str());
            objects.push_back(object);
        }
        else if (argument.size() > 0 && argument[0] != '-' && output.empty())
            output = argument;
        else
            return Usage();
    }
    if (output.empty() || options.version < SerializedFile::kMinimumFormatVersion || options.version > SerializedFile::kCurrentFormatVersion)
        return Usage();

    StartRuntime();
    SerializedFileWriter writer(options);
    if (managers.add)
        AddManagers(managers, writer);
    if (scriptManagers.add)
        AddScriptManagers(scriptManagers, managers.add ? 5 : 1, writer);
    for (const ObjectArgument& object : objects)
    {
        // Raw objects carry no layout of their own: their stored type is a bare root.
        if (!writer.HasType(object.classID))
            writer.AddType(object.classID, nullptr);
        writer.AddObjectBytes(object.identifier, object.classID, object.classID, object.bytes.data(), object.bytes.size(),
                              static_cast<int16_t>(object.scriptIndex));
    }
    for (const std::pair<int, long long>& script : scripts)
        writer.AddScriptType(script.first, script.second);
    for (const FileIdentifier& external : externals)
        writer.AddExternal(external);
    if (!writer.WriteToFile(output))
    {
        fprintf(stderr, "could not write %s\n", output.c_str());
        return 1;
    }
    return check ? CheckFile(output) : 0;
}
