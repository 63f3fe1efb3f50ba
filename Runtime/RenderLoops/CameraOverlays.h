// What a camera's render draws for the layers above the render loops: the
// legacy GUI's layer and the realtime-GI debug overlay. Each owner sets its slot
// when it starts and clears it at shutdown; a null slot draws nothing.
#pragma once

namespace Vezod
{
class Component;
}

// Draws the elements of a camera's enabled GUI layer component. Null: no legacy GUI.
class IGUILayerRenderer
{
public:
    virtual ~IGUILayerRenderer() {}
    virtual void RenderGUILayer(Vezod::Component& layer) = 0;
};
IGUILayerRenderer* GetGUILayerRenderer();
void SetGUILayerRenderer(IGUILayerRenderer* renderer);

// The realtime-GI debug overlay, drawn over each camera's picture at the end
// of its render. Null: no overlay.
class IGIOverlayRenderer
{
public:
    virtual ~IGIOverlayRenderer() {}
    virtual void RenderGIOverlays() = 0;
};
IGIOverlayRenderer* GetGIOverlayRenderer();
void SetGIOverlayRenderer(IGIOverlayRenderer* renderer);
