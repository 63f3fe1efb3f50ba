// The application's folders and the per-application data paths, and the two ways of
// turning a name into a folder name.
//
// The folders follow the bundle layout: the application path is the bundle folder
// <X> when the executable lies at <X>/Contents/MacOS/<exe>. User folders are the XDG
// base folders: data ($XDG_DATA_HOME, else ~/.local/share) where the persistent data
// lives, cache ($XDG_CACHE_HOME, else ~/.cache) that the older persistent location maps
// to, and TMPDIR (else /tmp) for the temporary cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the folders need of the player: the company and product names of its settings
// and its data folder (the folder that holds "mainData"). The player sets it at
// start-up and clears it at shutdown; while it is null the names answer empty and the
// data folder is the first of GetDataFolderCandidates that holds "mainData".
class IApplicationFolderHost
{
public:
    virtual ~IApplicationFolderHost() {}
    virtual std::string GetCompanyName() = 0;
    virtual std::string GetProductName() = 0;
    virtual std::string SelectDataFolder() = 0;
};
IApplicationFolderHost* GetApplicationFolderHost();
void SetApplicationFolderHost(IApplicationFolderHost* host);

// Forwarded to the file system's local handler.
std::string GetApplicationPath();
void SetApplicationPath(const std::string& path);
std::string GetApplicationFolder();
std::string GetApplicationContentsPath();
std::string GetApplicationManagedPath();
std::string GetUserAppDataFolder();
std::string GetUserAppCacheFolder();
std::string GetUserConfigFolder();

// The application path joined with "Contents".
std::string GetAppDataPath();
// The data folder joined with "StreamingAssets".
std::string GetStreamingAssetsPath();

// With true: company/product, each made legal with ConvertToLegalPathNameBroken; with
// false: the bundle identifier, empty when the bundle has none.
std::string GetApplicationSpecificDataPathAppendix(bool useNames);
// The player's company and product names as the host gives them (empty without one).
std::string GetApplicationCompanyName();
std::string GetApplicationProductName();
// Both answer empty when no folder can be had.
std::string GetPersistentDataPathApplicationSpecific();
std::string GetTemporaryCachePathApplicationSpecific();

// The XDG data folder, the XDG cache folder and the temporary folder (TMPDIR, else
// /tmp): the roots of the data paths above. Empty when there is no home folder.
std::string GetPersistentDataRootFolder();
std::string GetCacheRootFolder();
std::string GetTemporaryCacheRootFolder();

// Every byte that is not an ASCII letter, digit or white space becomes "_".
void ConvertToLegalPathNameCorrectly(std::string& name);
// The conversion folders on users' machines were named with, kept byte for byte: an
// illegal byte replaces the byte after it with "_" and itself stays (My.Company
// becomes My._ompany).
void ConvertToLegalPathNameBroken(std::string& name);

// Where the data folder is looked for, in order: "Contents/Resources/Data" and
// "Contents/Data" inside the bundle, then "Data" beside it.
std::vector<std::string> GetDataFolderCandidates(const std::string& applicationPath);

// The running executable (/proc/self/exe) and its size (all bits set when unknown).
std::string GetApplicationExecutablePath();
uint64_t GetApplicationExecutableFileSize();
// The size of a file, -1 when it cannot be read.
int64_t GetFileSize(const std::string& path);
// The shared libraries loaded into the process, in load order, without the executable.
std::vector<std::string> GetLoadedDylibs();
// Their sizes added up; a library that cannot be read adds 0.
uint64_t GetLoadedDylibFileSize();

// A plain file is its own executable; a plug-in folder holds its library as
// Contents/MacOS/<name>, lib<name>.so or <name>.so (name: the folder's name without its
// extension). Empty when there is none.
std::string BundlePathToExecutablePath(const std::string& path);
// A native plug-in's library inside the bundle's Contents/Plugins only:
// <name>.bundle (a file, or a folder as above), else lib<name>.so. Names that hold "/"
// or ".." are refused, and an unknown name answers empty: names come from game data
// and must never reach the system's library search.
std::string FindPluginExecutable(const std::string& name);
