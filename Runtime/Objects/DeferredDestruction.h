// Script destruction deferred to the end of a pass.
//
// Some passes keep using objects after they call into scripts: a camera's
// culling and drawing (the visible renderers are read until the draw ends),
// the renderers' visibility notices, a hierarchy change's messages (the
// transforms, their parents and their children are walked after each one),
// particle collision messages (both sides are told). A script that destroys an
// object at once from such a callback would leave the pass reading freed
// memory, and the batch-delete thread frees it at any moment. While a pass
// holds a DeferImmediateDestruction, a script's immediate destroy is carried
// out when the outermost pass ends; the object stays whole until then.
//
// Main thread only (scripts run there).
#pragma once

class Object;

class DeferImmediateDestruction
{
public:
    DeferImmediateDestruction();
    ~DeferImmediateDestruction();
    DeferImmediateDestruction(const DeferImmediateDestruction&) = delete;
    DeferImmediateDestruction& operator=(const DeferImmediateDestruction&) = delete;
};

// True while a pass holds a DeferImmediateDestruction.
bool IsImmediateDestructionDeferred();
// Queues the object (by instance ID) for the end of the outermost pass, where
// it is destroyed with every rule of DestroyObjectHighLevel; an object already
// gone by then is skipped. Null does nothing.
void DeferImmediateDestroy(Object* object);
