// vezod-build-demo DESCRIPTION DATA_FOLDER: writes the demo game's data folder
// (Tools/DemoGame/BuildDemoGame.cpp).
#include "Tools/DemoGame/BuildDemoGame.h"

int main(int argc, char** argv)
{
    return DemoBuilderMain(argc, argv);
}
