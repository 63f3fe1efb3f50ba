/*
 * Starts the tools' headless engine while a log capture is alive, so that a failed start can put
 * the captured console text into the test failure.
 */
#include "Tests/Support/ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"

MonoManager* StartScriptingTestRuntime(const std::string& dataFolder, void (*beforeLoad)())
{
    LogCapture capture;
    std::string error;
    MonoManager* manager = StartScriptedEngineForTools(dataFolder, error, beforeLoad);
    if (manager == nullptr)
        ADD_FAILURE() << error << " over " << dataFolder << ":\n" << capture.Console();
    return manager;
}
