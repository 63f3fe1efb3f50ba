// Operations built on the transfer kinds: an object to bytes and back, copying
// one object's serialized data into another, collecting the objects an object
// depends on, finding a field in a type tree, and the zero-terminated strings of
// serialized-file headers.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"

class Object;
class TypeTreeIterator;

// Replaces the vector's contents with the object's streamed form (native order,
// no build target). Logs "Error while writing serialized data." when the write
// cannot be completed.
void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& data, TransferInstructionFlags flags = kNoTransferInstructionFlags);
// Reads the object's fields from a vector written by WriteObjectToVector; the
// object is neither checked nor awoken. Logs "Error while reading serialized
// data." when the read runs past the vector.
void ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& data, TransferInstructionFlags flags = kNoTransferInstructionFlags);
// What a caller of ReadObjectFromVector runs when the object is complete.
void CompletedReadObjectFromVector(Object& object);

// Copies the serialized fields of one object into another of the same class,
// through an in-memory copy (references stay instance IDs, ownership links are
// left alone), then awakes the destination. Refuses objects of different
// classes or layouts with "Source and Destination Types do not match".
void CopySerialized(Object& source, Object& destination);

// The object and every object reachable from it through references flagged
// kMetaFollowReference. References to objects that cannot be found or loaded are
// left out and do not stop the others.
void CollectPPtrs(Object& object, std::set<int>& instanceIDs);
// The same objects, in ascending instance-ID order.
void CollectPPtrs(Object& object, std::vector<Object*>& objects);

// The node at a dotted path of child names below the node ("m_Data.Array.data");
// null when a name is missing.
TypeTreeIterator FindAttributeInTypeTreeNoArrays(const TypeTreeIterator& node, const char* path);

// Appends the string's bytes and a terminating zero.
void WriteString(const std::string& text, dynamic_array<uint8_t>& data);
// Takes the bytes up to the first zero or the end; the cursor ends one past the
// zero, or one past the end when there was none, so a caller that sees the
// cursor beyond the end knows the string was not terminated. Always true.
bool ReadString(std::string& text, const uint8_t*& cursor, const uint8_t* end);
