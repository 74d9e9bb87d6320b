// The game's sound on a fresh console: a disc whose "audio\stunts.blk" the bank writer made from
// descriptions given in code, the sound module with no banks, and a holder that brings the driver
// up (it opens the block files then). Helpers send the frame's packet, read what the module
// carried out, and capture the mix as virtual time goes on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ModuleRig.h"
#include "Sound/ee/BankLoader.h"
#include "Sound/ee/Sound.h"
#include "SoundObj/SoundObj.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "blk/BlkWriter.h"
#include "files/DiscFixture.h"

namespace kvtest {

class SoundTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        hw::ResetClock();
        hw::sif::Reset();
        hw::sound::RecordCommands(true);
        hw::sound::SetSink([this](const int16_t* f, size_t n) { mix.insert(mix.end(), f, f + 2 * n); });
        ForgetBanks();
    }
    void TearDown() override {
        SoundObjBase::list_purge();
        m_pHold.reset();
        CRemoteHeap::release();
        ForgetBanks();
        hw::sif::Reset();
        DiscTest::TearDown();
    }
    static void ForgetBanks() {
        for (auto& bank : Sound::smp)
            for (Sound::SampleData& s : bank) s.time = -2;
    }

    // The disc's common block file, then the driver up (after the disc: it opens its block files).
    void Start(const kvblk::BlockDesc& common = {}) {
        if (!common.banks.empty()) WriteArchive({{"AUDIO/STUNTS.BLK", kvblk::WriteBlock(common)}});
        else WriteArchive({{"MEDIA/NOTHING.BIN", {1, 2, 3, 4}}});
        m_pHold = std::make_unique<SoundHack>();
    }
    static Sound& Snd() { return *SoundObjBase::snd(); }

    // The frame's update (its packet goes out) and the module takes it.
    static void Frame() {
        Snd().update();
        while (hw::sif::PendingCalls() > 0) hw::Idle();
    }
    static std::vector<hw::sound::Logged> Sent(uint32_t word) {
        std::vector<hw::sound::Logged> out;
        for (const hw::sound::Logged& c : hw::sound::Commands())
            if (c.word == word) out.push_back(c);
        return out;
    }
    // Frames of the game at 50 Hz: each moves virtual time on by 20 ms and sends its packet.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
            bool due = false;
            hw::ScheduleEvent(20000000, [&] { due = true; });
            while (!due) hw::Idle();
        }
        hw::sound::MixUntilNow();
    }
    std::vector<int16_t> TakeFrames(int n) {
        hw::sound::MixUntilNow();
        mix.clear();
        Frames(n);
        return mix;
    }

    // A bank of these samples, and a block with it at bank number `at`.
    static kvblk::BlockDesc Block(int at, const kvblk::BankDesc& bank) {
        kvblk::BlockDesc block;
        block.banks.resize(static_cast<size_t>(at) + 1);
        block.banks[static_cast<size_t>(at)] = bank;
        return block;
    }
    static kvblk::SampleDesc Tone(double hz, double seconds, uint16_t rate, bool loop = false) {
        kvblk::SampleDesc s;
        s.pcm = kvblk::Tone(hz, seconds, rate);
        s.freq = rate;
        s.loop = loop;
        return s;
    }

    std::vector<int16_t> mix;
    std::unique_ptr<SoundHack> m_pHold;
};

} // namespace kvtest
