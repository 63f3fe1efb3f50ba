// vezod-player: the standalone player.
#include "Platform/Linux/Player/PlayerMain.h"

int main(int argc, char** argv)
{
    return PlayerMain(argc, const_cast<const char**>(argv));
}
