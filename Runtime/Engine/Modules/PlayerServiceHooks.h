// The player's seams to subsystems that are optional or land later: scene
// unloading, legacy web streams, the hardware report, Game Center, and the
// desktop shell's input devices, displays and cursors. Each
// subsystem stores its functions here when it is linked in; every entry may be
// null and the player then skips the step, as it does for an absent module.
#pragma once

struct PlayerServiceHooks
{
    // Destroys the loaded scenes' game objects and level managers before a
    // scene replaces them.
    void (*unloadGameScene)();
    // Legacy web streams, advanced once a frame.
    void (*updateAllWebStreams)();
    // The hardware report: sent once when graphics start, shut down at exit.
    void (*reportHardwareInfo)();
    void (*shutdownHardwareReport)();
    // Queued Game Center results, run on the main thread.
    void (*executeGameCenterCallbacks)();
    // Desktop shell: input devices (start, stop, resets after focus loss and pause).
    void (*inputInit)();
    void (*inputShutdown)();
    void (*resetInput)();
    void (*resetInputAfterPause)();
    // Desktop shell: the display list (engine start, and the managed side after graphics).
    void (*displayManagerInitialize)();
    void (*displayManagerInitScripting)();
    // Desktop shell: the resolution dialog (shown modally with its title), the
    // saved key bindings it edits, and whether an Alt key is held right now.
    void (*showScreenSelector)(const char* title);
    void (*loadUserConfiguredInput)();
    bool (*isOptionKeyHeld)();
    // Desktop shell: hardware and software cursors.
    void (*resetCursor)();
    void (*cleanupCursors)();
};

// Zero-filled until subsystems fill their entries.
PlayerServiceHooks& GetPlayerServiceHooks();

// Calls a hook when it is set: CallPlayerHook(&PlayerServiceHooks::inputInit).
inline void CallPlayerHook(void (*PlayerServiceHooks::*hook)())
{
    void (*function)() = GetPlayerServiceHooks().*hook;
    if (function != nullptr)
        function();
}
