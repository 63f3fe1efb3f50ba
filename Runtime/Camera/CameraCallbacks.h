// The managed camera callbacks ("FireOnPreCull" and the two render ones),
// called when the scripting runtime is up.
#pragma once

class Camera;

enum ManagedCameraCallback
{
    kManagedPreCull,
    kManagedPreRender,
    kManagedPostRender
};

void CallManagedCameraCallback(Camera& camera, int which);
