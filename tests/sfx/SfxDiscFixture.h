// The effects driver's tests on a disc: the renderer started on the GS stand-in, the driver torn
// down after each case, and texture sets written by the project's writer for the disc.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RendererRig.h"
#include "Sfx/SfxDriver.h"
#include "files/DiscFixture.h"
#include "tsc/TscWriter.h"

namespace kvtest {

class SfxDiscTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        StartRendererOnGs(0);
    }
    void TearDown() override {
        TerminateSfx();
        DiscTest::TearDown();
    }
    // A texture set's file bytes.
    static std::vector<uint8_t> TscBytes(const tsc::SetDesc& desc) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(tsc::WriteTsc(desc, bytes, error)) << error;
        return bytes;
    }
};

} // namespace kvtest
