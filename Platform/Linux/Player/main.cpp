// vezod-player: the standalone player.
#include "Platform/Linux/Player/PlayerMain.h"
#include "Platform/Linux/Window/PlayerApplication.h"

// Registers the windowed player, then lets PlayerMain run the process and give its exit code.
int main(int argc, char** argv)
{
    RegisterWindowedPlayer();
    return PlayerMain(argc, const_cast<const char**>(argv));
}
