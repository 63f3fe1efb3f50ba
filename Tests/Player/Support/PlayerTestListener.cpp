/*
 * Implements a component that writes the pause, focus and quit messages it receives into a shared
 * static list. The class is registered first and its handlers later, in two separate calls. The
 * list and the refusal flag are static, so they carry over between tests unless a test resets
 * them.
 */
#include "Tests/Player/Support/PlayerTestListener.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(PlayerTestListener, kObjectClassFlagsNone)

std::vector<std::string> PlayerTestListener::s_Heard;
bool PlayerTestListener::s_RefuseQuit = false;

namespace
{
void HearBool(void*, int messageID, MessageData& data)
{
    // Joins the message's name and its value, so a pause with true is heard as "OnApplicationPause
    // true".
    PlayerTestListener::s_Heard.push_back(std::string(Vezod::GameObject::GetMessageHandler().MessageIDToName(messageID)) +
                                          (data.GetBool() ? " true" : " false"));
}

void HearQuit(void*, int, MessageData&)
{
    PlayerTestListener::s_Heard.push_back("OnApplicationQuit");
    // Clears the request from inside the message, after recording it, so a refused quit is still
    // heard.
    if (PlayerTestListener::s_RefuseQuit)
        SetPlayerQuitRequested(false);
}
}

void RegisterPlayerTestListenerClass()
{
    RegisterInitializeClassCallback(kPlayerTestListenerClassID, &PlayerTestListener::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterPlayerTestListenerMessages()
{
    Vezod::GameObject::RegisterMessageHandler(kPlayerTestListenerClassID, kPlayerPause, &HearBool, kMessageParameterBool);
    Vezod::GameObject::RegisterMessageHandler(kPlayerTestListenerClassID, kPlayerFocus, &HearBool, kMessageParameterBool);
    Vezod::GameObject::RegisterMessageHandler(kPlayerTestListenerClassID, kPlayerQuit, &HearQuit, kMessageParameterNone);
}
