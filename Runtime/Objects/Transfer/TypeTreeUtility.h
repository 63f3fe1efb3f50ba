// Questions asked of type trees: may data of one layout be read with the fast
// reader of another, sizes and indices recomputed, and names and paths read out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Objects/Transfer/TypeTree.h"

// True when data written for one tree can be read by the streamed reader of the
// other: equal sizes, versions, names and type names, the same kMetaAlignAfter,
// and pairwise compatible children (other meta bits and the array flag do not
// matter). The second form also requires equal indices.
bool IsStreamedBinaryCompatible(TypeTreeIterator left, TypeTreeIterator right);
bool IsStreamedBinaryCompatibleAndIndices(TypeTreeIterator left, TypeTreeIterator right);

// Renumbers the subtree in pre-order from the counter and recomputes its sizes
// (a node with children sums them; arrays and anything holding a variable-sized
// child become -1; leaves keep theirs).
void RecalculateTypeTreeByteSize(TypeTree& tree, TypeTreeIterator node, int& index);

// Appends " -> " once per level above the node, then "name(type) " of every node
// from the root down to it.
void GetTypePath(TypeTreeIterator node, std::string& text);

// "PPtr<Material>" gives "Material"; script-typed references ("PPtr<$Name>") and
// anything else give "".
std::string ExtractPPtrClassName(TypeTreeIterator node);
// "PPtr<$Name>" gives "Name"; anything else gives "".
std::string ExtractMonoPPtrClassName(TypeTreeIterator node);

// The number of characters before the first "." (the whole length without one).
size_t FindTypeTreeSeperator(const char* text);

// The 32-bit element count at the start of a container's data.
int32_t GetContainerArraySize(TypeTreeIterator container, const void* data);
// The element node of a container field: "data" after "size" inside "Array".
// Null when the container has no such node.
TypeTreeIterator GetContainerElementType(TypeTreeIterator container);
