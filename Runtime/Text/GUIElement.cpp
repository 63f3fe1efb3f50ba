// The base of the legacy GUI elements and the layers' registry of them. It
// sits with the text module, whose screen-space text derives from it, so that
// the text module needs none of the camera code the layers draw with.
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Text/GUIElement.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(GUIElement, kObjectClassAbstract)

void RegisterClass_GUIElement()
{
    // Every element class registers its base first; later turns do nothing.
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterInitializeClassCallback(kGUIElementClassID, &GUIElement::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_GUIElementRegistration(kGUIElementClassID, RegisterClass_GUIElement);

namespace
{
// The registered elements by instance ID, and the adds and removes recorded
// since the last render, in order.
struct GUIElementRegistry
{
    std::set<int> elements;
    std::vector<std::pair<bool, int>> pending;
};
GUIElementRegistry* ms_GUIElements = nullptr;
}  // namespace

GUIElement::GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

GUIElement::~GUIElement() = default;

void GUIElement::AddToManager()
{
    RecordElement(*this, true);
}

void GUIElement::RemoveFromManager()
{
    RecordElement(*this, false);
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

void GUIElement::CreateElementRegistry()
{
    if (ms_GUIElements == nullptr)
        ms_GUIElements = new GUIElementRegistry();
}

void GUIElement::DestroyElementRegistry()
{
    delete ms_GUIElements;
    ms_GUIElements = nullptr;
}

const std::set<int>* GUIElement::RegisteredElements()
{
    return ms_GUIElements != nullptr ? &ms_GUIElements->elements : nullptr;
}

void GUIElement::RecordElement(GUIElement& element, bool add)
{
    if (ms_GUIElements != nullptr)
        ms_GUIElements->pending.emplace_back(add, element.GetInstanceID());
}

void GUIElement::ApplyDelayedChanges()
{
    if (ms_GUIElements == nullptr)
        return;
    for (const std::pair<bool, int>& change : ms_GUIElements->pending)
    {
        if (change.first)
            ms_GUIElements->elements.insert(change.second);
        else
            ms_GUIElements->elements.erase(change.second);
    }
    ms_GUIElements->pending.clear();
}
