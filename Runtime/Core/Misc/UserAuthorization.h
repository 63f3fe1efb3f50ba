// Whether the game may use the webcam and the microphone, and the one pending
// permission request that scripts may start. Both start granted (the desktop default);
// the operating system's device permissions govern real access. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Misc/AsyncOperation.h"

class MonoBehaviour;

enum UserAuthorizationMode
{
    kUserAuthorizationWebCam = 1,
    kUserAuthorizationMicrophone = 2,
};

// How the permission dialog's game object is made, found and destroyed. Null (the
// player sets none): the manager shows no dialog.
class IUserAuthorizationDialogHost
{
public:
    virtual ~IUserAuthorizationDialogHost() {}
    // True when the object of the instance ID exists (loading it when needed).
    virtual bool DialogExists(int instanceID) = 0;
    // A new hidden game object with a "Transform" and a "UserAuthorizationDialog"
    // script component; answers its instance ID (0 on failure).
    virtual int CreateDialog() = 0;
    virtual void DestroyDialog(int instanceID) = 0;
    // The dialog's script component.
    virtual MonoBehaviour* GetDialogBehaviour(int instanceID) = 0;
};
IUserAuthorizationDialogHost* GetUserAuthorizationDialogHost();
void SetUserAuthorizationDialogHost(IUserAuthorizationDialogHost* host);

class UserAuthorizationManager
{
public:
    class UserAuthorizationManagerOperation : public AsyncOperation
    {
    public:
        explicit UserAuthorizationManagerOperation(const UserAuthorizationManager& manager) : m_Manager(manager) {}
        bool IsDone() override { return m_Manager.GetRequestedModes() == 0; }
        float GetProgress() override { return 0.0f; }

    private:
        const UserAuthorizationManager& m_Manager;
    };

    class UserAuthorizationManagerErrorOperation : public AsyncOperation
    {
    public:
        bool IsDone() override { return true; }
        float GetProgress() override { return 0.0f; }
    };

    UserAuthorizationManager();
    ~UserAuthorizationManager();

    // One reference of the result belongs to the caller.
    AsyncOperation* RequestUserAuthorization(uint32_t modes);
    void ReplyToUserAuthorizationRequest(bool reply, bool unused = false);
    void Reset();
    // Called by the immediate-mode GUI while it processes events: shows the dialog while
    // a request is pending and removes it afterwards.
    MonoBehaviour* GetAuthorizationDialog();

    bool HasUserAuthorization(uint32_t modes) const { return (modes & m_GrantedModes) == modes; }
    uint32_t GetGrantedModes() const { return m_GrantedModes; }
    uint32_t GetRequestedModes() const { return m_RequestedModes; }

private:
    void ReleasePendingOperation();

    uint32_t m_GrantedModes;
    uint32_t m_RequestedModes;
    AsyncOperation* m_PendingOperation;
    int m_DialogInstanceID;
};

UserAuthorizationManager& GetUserAuthorizationManager();
