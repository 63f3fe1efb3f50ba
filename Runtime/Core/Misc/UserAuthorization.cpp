#include "Runtime/Core/Misc/UserAuthorization.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"

namespace
{
constexpr uint32_t kAllModes = kUserAuthorizationWebCam | kUserAuthorizationMicrophone;

RuntimeStatic<UserAuthorizationManager> s_UserAuthorizationManager(kMemDefault, "UserAuthorizationManager", false);
}

UserAuthorizationManager::UserAuthorizationManager()
    : m_GrantedModes(kAllModes), m_RequestedModes(0), m_PendingOperation(nullptr), m_DialogInstanceID(0)
{
}

UserAuthorizationManager::~UserAuthorizationManager()
{
    ReleasePendingOperation();
}

void UserAuthorizationManager::ReleasePendingOperation()
{
    if (m_PendingOperation != nullptr)
    {
        m_PendingOperation->Release();
        m_PendingOperation = nullptr;
    }
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(uint32_t modes)
{
    if (m_RequestedModes != 0)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return new UserAuthorizationManagerErrorOperation();
    }
    if (HasUserAuthorization(modes))
        return new UserAuthorizationManagerErrorOperation();

    m_RequestedModes = modes;
    m_PendingOperation = new UserAuthorizationManagerOperation(*this);
    m_PendingOperation->Retain();  // the second reference is the caller's
    return m_PendingOperation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool reply, bool)
{
    if (reply)
        m_GrantedModes |= m_RequestedModes;
    m_RequestedModes = 0;
    if (m_PendingOperation != nullptr)
    {
        m_PendingOperation->InvokeCoroutine();
        ReleasePendingOperation();
    }
}

void UserAuthorizationManager::Reset()
{
    m_GrantedModes = kAllModes;
    ReleasePendingOperation();
    m_RequestedModes = 0;
}

MonoBehaviour* UserAuthorizationManager::GetAuthorizationDialog()
{
    IUserAuthorizationDialogHost* host = GetUserAuthorizationDialogHost();
    if (host == nullptr)
        return nullptr;
    bool exists = m_DialogInstanceID != 0 && host->DialogExists(m_DialogInstanceID);
    if (m_RequestedModes == 0)
    {
        if (exists)
            host->DestroyDialog(m_DialogInstanceID);
        m_DialogInstanceID = 0;
        return nullptr;
    }
    if (!exists)
    {
        m_DialogInstanceID = host->CreateDialog();
        if (m_DialogInstanceID == 0)
            return nullptr;
    }
    return host->GetDialogBehaviour(m_DialogInstanceID);
}

VEZOD_INTERFACE_SLOT(IUserAuthorizationDialogHost, s_DialogHost, GetUserAuthorizationDialogHost, SetUserAuthorizationDialogHost);

UserAuthorizationManager& GetUserAuthorizationManager()
{
    return *s_UserAuthorizationManager.GetOrCreate();
}
