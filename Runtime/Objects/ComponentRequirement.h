// Which engine component classes need, exclude or may repeat each other on one
// game object.
//
// Three static tables describe the engine's own classes: the classes a class
// requires, the classes it conflicts with, and the classes a game object may hold
// more than once. A requirement or conflict declared for a class also holds for
// every class derived from it (the right-hand side keeps the exact class given).
// Rules that scripts declare for their own classes are asked from the scripting
// host when a script is added, not kept here.
//
// The tables are built on the first query, so the class registry must be
// complete by then. Main thread only.
#pragma once

#include <cstddef>

#include "Runtime/Core/Containers/dynamic_array.h"

// A sorted set of class IDs without duplicates.
class ClassIDSet
{
public:
    explicit ClassIDSet(MemLabelId label) : m_IDs(label) {}

    // True when the ID was not in the set yet.
    bool insert(int classID);
    bool contains(int classID) const;
    size_t size() const { return m_IDs.size(); }
    bool empty() const { return m_IDs.empty(); }
    const int* begin() const { return m_IDs.begin(); }
    const int* end() const { return m_IDs.end(); }
    int operator[](size_t index) const { return m_IDs[index]; }

private:
    dynamic_array<int> m_IDs;
};

// Builds the tables once; every query below calls it first.
void InitComponentRequirements();

// The classes the class requires directly (ascending). An unknown class gets an
// empty set.
const ClassIDSet& FindRequiredComponentsForComponent(int classID);
// The classes the class conflicts with (ascending). An unknown class gets an empty set.
const ClassIDSet& FindConflictingComponents(int classID);
// Inserts the class and, when it was new to the set, the closure of what it
// requires. A class is expanded once, so cycles end.
void FindAllRequiredComponentsRecursive(int classID, ClassIDSet& result);
// Exact class ID, no derivation.
bool DoesComponentAllowMultipleInclusion(int classID);
// The first class from the class up through its bases that allows replacement,
// or -1. No class does at present.
int GetAllowComponentReplacementClass(int classID);
