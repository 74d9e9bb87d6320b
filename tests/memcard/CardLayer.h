// The card layer as start-up makes it, for tests of the savers on a formatted empty card in slot
// 1, and its teardown. Call the start from SetUp under ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include "Game/MemCardSaver.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "System/Memory.h"
#include "System/MemorySettings.h"
#include "sce/sif.h"

namespace kvtest {

inline void StartCardLayer() {
    hw::sif::Reset();
    CreateMemorySettings();
    CreateMemory();
    ASSERT_TRUE(g_IMemorySettings->Initialise());
    ASSERT_TRUE(g_IMemorySettings->SetProductCode("BESLES-12345"));
    ASSERT_TRUE(g_IMemorySettings->SetDirectory("ZAREDE01"));
    ASSERT_TRUE(g_IMemory->Initialise());
    ASSERT_TRUE(g_IMemory->SetDevice(0));
    g_IMemory->WaitForCompletion();
    ASSERT_TRUE(g_IMemory->IsDevicePresent());
    g_IMemory->HasDeviceChanged(false);
    CMemCardSaver::ForgetCardSettings();
}

inline void StopCardLayer() {
    delete g_IMemory;
    delete g_IMemorySettings;
    g_IMemory = nullptr;
    g_IMemorySettings = nullptr;
    CRemoteHeap::release();
}

} // namespace kvtest
