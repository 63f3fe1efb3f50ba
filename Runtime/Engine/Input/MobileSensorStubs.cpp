/*
 * Answers every sensor, location and notification call with a constant and ignores every setter,
 * so no call changes what a later one returns. Counts are 0 and the matching copy functions return
 * null, which lets a loop over the notifications end before it starts.
 */
#include "Runtime/Engine/Input/MobileSensorStubs.h"

LocationInfo LocationService::GetLastLocation()
{
    return LocationInfo();
}

int LocationService::GetLocationStatus()
{
    return 0;
}

// True although the status stays 0: the user's permission and the state of the service are
// separate answers.
bool LocationService::IsServiceEnabledByUser()
{
    return true;
}

void LocationService::StartUpdatingLocation() {}
void LocationService::StopUpdatingLocation() {}
void LocationService::SetDesiredAccuracy(float) {}
void LocationService::SetDistanceFilter(float) {}
void LocationService::SetHeadingUpdatesEnabled(bool) {}

bool LocationService::IsHeadingUpdatesEnabled()
{
    return false;
}

bool LocationService::IsHeadingAvailable()
{
    return false;
}

int LocationService::GetHeadingStatus()
{
    return 0;
}

// The record is static because a reference is returned. It outlives every caller and never
// changes.
const HeadingInfo& LocationService::GetLastHeading()
{
    static const HeadingInfo s_Heading;
    return s_Heading;
}

bool IsCompensatingSensors()
{
    return false;
}

void SetCompensatingSensors(bool) {}

Vector3f GetGyroRotationRate(int)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f GetGyroRotationRateUnbiased(int)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f GetGravity(int)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f GetUserAcceleration(int)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf GetAttitude(int)
{
    return Quaternionf::identity();
}

bool IsGyroAvailable()
{
    return false;
}

bool IsGyroEnabled(int)
{
    return false;
}

void SetGyroEnabled(int, bool) {}
void SetGyroUpdateInterval(int, float) {}

int GetGyro()
{
    return 0;
}

Vector3f GetAcceleration(int)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f GetPosition(int)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// All four components are zero here, unlike GetAttitude, which returns the identity rotation.
Quaternionf GetRotation(int)
{
    return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
}

void SetActuator(int, float) {}

int GetLocalNotificationCount()
{
    return 0;
}

// Null goes with the count of 0 above: no index is valid, and the caller receives nothing to
// release.
iPhoneLocalNotification* CopyLocalNotification(int)
{
    return nullptr;
}

void ClearLocalNotifications() {}

int GetRemoteNotificationCount()
{
    return 0;
}

iPhoneRemoteNotification* CopyRemoteNotification(int)
{
    return nullptr;
}

void ClearRemoteNotifications() {}
void RegisterForNotifications(int) {}

int GetEnabledNotificationTypes()
{
    return 0;
}
