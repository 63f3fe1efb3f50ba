// A fixture that installs a recording device as the process's device, with the
// capabilities a test sets, and puts the capabilities and device access back
// afterwards. Tests that expect logged errors capture them.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

class GfxDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = gGraphicsCaps; }
    void TearDown() override
    {
        m_Device.reset();
        SetGfxDevice(nullptr);
        gGraphicsCaps = m_SavedCaps;
    }

    // Capabilities the device reads at construction must be set before this.
    RecordingGfxDevice& MakeDevice(const RecordingGfxDevice::Options& options = RecordingGfxDevice::Options())
    {
        m_Device.reset();
        m_Device.reset(new RecordingGfxDevice(options));
        SetGfxDevice(m_Device.get());
        return *m_Device;
    }
    RecordingGfxDevice& Device() { return *m_Device; }

private:
    std::unique_ptr<RecordingGfxDevice> m_Device;
    GraphicsCaps m_SavedCaps;
};
