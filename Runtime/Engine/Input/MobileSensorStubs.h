// The location service, compass, gyroscope, device motion and notifications
// of the scripting API on a desktop, which has none of these devices: every
// function is a fixed answer meaning "nothing available" (a running-but-empty
// service would make games wait for a fix that never comes). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// The initialisers make a default-constructed record all zeros, and GetLastLocation returns
// exactly that. A timestamp of 0.0 therefore comes with every location.
struct LocationInfo
{
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double horizontalAccuracy = 0.0;
    double verticalAccuracy = 0.0;
    double timestamp = 0.0;
};

// Every field needs its initialiser: GetLastHeading defines a const record without a value, which
// C++ accepts only if the type initialises all its fields itself.
struct HeadingInfo
{
    float magneticHeading = 0.0f;
    float trueHeading = 0.0f;
    float headingAccuracy = 0.0f;
    Vector3f raw = Vector3f(0.0f, 0.0f, 0.0f);
    double timestamp = 0.0;
};

// Holds no state and has only static methods, so starting, stopping or configuring it leaves every
// query's answer as it was.
class LocationService
{
public:
    static LocationInfo GetLastLocation();
    // 0: stopped.
    static int GetLocationStatus();
    static bool IsServiceEnabledByUser();
    static void StartUpdatingLocation();
    static void StopUpdatingLocation();
    static void SetDesiredAccuracy(float metres);
    static void SetDistanceFilter(float metres);
    // Has no effect on IsHeadingUpdatesEnabled, which still answers false after a call with true.
    static void SetHeadingUpdatesEnabled(bool enabled);
    static bool IsHeadingUpdatesEnabled();
    static bool IsHeadingAvailable();
    static int GetHeadingStatus();
    // One shared record, filled once.
    static const HeadingInfo& GetLastHeading();
};

bool IsCompensatingSensors();
// The value is dropped: IsCompensatingSensors stays false.
void SetCompensatingSensors(bool compensate);

// Gyroscopes by index.
Vector3f GetGyroRotationRate(int gyro);
Vector3f GetGyroRotationRateUnbiased(int gyro);
Vector3f GetGravity(int gyro);
Vector3f GetUserAcceleration(int gyro);
Quaternionf GetAttitude(int gyro);
bool IsGyroAvailable();
bool IsGyroEnabled(int gyro);
// Enabling is not remembered, so IsGyroEnabled is false for every index, including the 0 that
// GetGyro returns.
void SetGyroEnabled(int gyro, bool enabled);
void SetGyroUpdateInterval(int gyro, float interval);
// The main gyroscope's index.
int GetGyro();

// Tracked devices by index.
Vector3f GetAcceleration(int device);
Vector3f GetPosition(int device);
Quaternionf GetRotation(int device);
void SetActuator(int device, float value);

// A notification without any fields: setters discard their argument and getters return 0, false or
// null whatever was set before. Callers cannot read back what they wrote, and must expect null
// from the text getters.
class iPhoneLocalNotification
{
public:
    iPhoneLocalNotification() {}
    // There is nothing to copy, so copies and assignments leave all objects equal.
    iPhoneLocalNotification(const iPhoneLocalNotification&) {}
    ~iPhoneLocalNotification() {}
    iPhoneLocalNotification& operator=(const iPhoneLocalNotification&) { return *this; }

    double GetFireDate() const { return 0.0; }
    const char* GetTimeZone() const { return nullptr; }
    int GetRepeatInterval() const { return 0; }
    int GetRepeatCalendar() const { return 0; }
    const char* GetAlertBody() const { return nullptr; }
    const char* GetAlertAction() const { return nullptr; }
    bool GetHasAction() const { return false; }
    const char* GetAlertLaunchImage() const { return nullptr; }
    int GetApplicationIconBadgeNumber() const { return 0; }
    const char* GetSoundName() const { return nullptr; }
    static const char* GetDefaultSoundName() { return nullptr; }
    const void* GetUserInfo() const { return nullptr; }

    void SetFireDate(double) {}
    void SetTimeZone(const char*) {}
    void SetRepeatInterval(int) {}
    void SetRepeatCalendar(int) {}
    void SetAlertBody(const char*) {}
    void SetAlertAction(const char*) {}
    void SetHasAction(bool) {}
    void SetAlertLaunchImage(const char*) {}
    void SetApplicationIconBadgeNumber(int) {}
    void SetSoundName(const char*) {}
    void SetUserInfo(const void*) {}

    // Nothing is queued or shown, which is why GetScheduled is empty even straight after this
    // call.
    void Schedule() {}
    void PresentNow() {}
    void Cancel() {}
    static void CancelAll() {}
    // A new empty vector by value, so the caller has no elements to free.
    static std::vector<iPhoneLocalNotification*> GetScheduled() { return std::vector<iPhoneLocalNotification*>(); }
};

int GetLocalNotificationCount();
iPhoneLocalNotification* CopyLocalNotification(int index);
void ClearLocalNotifications();

// The received kind of notification. Its texts come back as references to strings and are never
// null, unlike the pointers of iPhoneLocalNotification.
class iPhoneRemoteNotification
{
public:
    const std::string& GetAlertBody() const { return m_AlertBody; }
    const std::string& GetSoundName() const { return m_SoundName; }
    bool GetHasAction() const { return false; }
    int GetApplicationIconBadgeNumber() const { return 0; }
    const void* GetUserInfo() const { return nullptr; }

    // The requested types are not stored, so GetEnabledTypes remains 0.
    static void Register(int types) { (void)types; }
    static void Unregister() {}
    // The token is neither copied nor kept. GetDeviceToken stays null and its length 0, and the
    // caller keeps ownership of the buffer.
    static void SetDeviceToken(const void* token, int length) { (void)token, (void)length; }
    static void SetError(const char* error) { (void)error; }
    static int GetEnabledTypes() { return 0; }
    static int GetDeviceTokenLength() { return 0; }
    static const void* GetDeviceToken() { return nullptr; }
    static const char* GetError() { return nullptr; }

private:
    // No method of the class writes these two strings, so they are empty in every object. The
    // getters hand out references that live only as long as the notification.
    std::string m_AlertBody;
    std::string m_SoundName;
};

int GetRemoteNotificationCount();
iPhoneRemoteNotification* CopyRemoteNotification(int index);
void ClearRemoteNotifications();
void RegisterForNotifications(int types);
int GetEnabledNotificationTypes();
