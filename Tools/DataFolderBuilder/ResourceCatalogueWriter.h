// The resource catalogue of a "mainData": the manager that lists the assets
// scripts load by path, each under its path, and for an asset the other
// objects that must be loaded with it. Objects are named by a file (0 the file
// being written, N its Nth external) and a local identifier there.
//
// Keys are stored with the ASCII letters lowered: the player lowers every
// query the same way and compares bytes, so a key with a capital could never
// be found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialization/SerializedFileTypes.h"

class SerializedFileWriter;

struct ResourceObjectName
{
    int file = 0;
    int64_t local = 0;
};

struct ResourceCatalogue
{
    struct Entry
    {
        std::string path;
        ResourceObjectName object;
    };
    struct Record
    {
        ResourceObjectName object;
        std::vector<ResourceObjectName> dependencies;
    };
    std::vector<Entry> entries;
    std::vector<Record> records;
};

// Adds the catalogue under the local identifier of the file at output, whose
// externals are given (the same list the writer stores). The persistent
// manager must exist. False when a name's file is neither this one nor an
// external, or the manager cannot be made.
bool AddResourceCatalogue(SerializedFileWriter& writer, int64_t localIdentifier, const ResourceCatalogue& catalogue,
                          const std::string& output, const std::vector<FileIdentifier>& externals);
