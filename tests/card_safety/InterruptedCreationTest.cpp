// A creation stopped at any moment (the console switched off, the program killed) leaves either
// nothing, a folder start-up knows for a creation cut short and removes, or the whole new save.
// Every moment is tried: the card as it stood at each poll of a creation becomes the card of the
// next start, whose check must leave a loadable save or none, and the saves that were there before
// exactly as they were.
#include "career/SaverFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using hw::mc::CardFolder;
using hw::mc::CardImage;
using kvtest::kCareerFolder;
using kvtest::kConfigFolder;

constexpr const char* kBob = "BESLES-12345CBOB";

class InterruptedCreation : public kvtest::Savers {
protected:
    void Use(const CardImage& card) {
        hw::mc::Insert(0, card);
        Noticed();
    }
    static const CardFolder* Find(const CardImage& c, const std::string& name) {
        for (const CardFolder& d : c.folders)
            if (d.name == name) return &d;
        return nullptr;
    }
    // The card after each poll of the card library while `create` runs, each different one once.
    static std::vector<CardImage> Moments(const std::function<eMCStatus()>& create) {
        std::vector<CardImage> moments;
        std::vector<uint8_t> last;
        auto take = [&] {
            CardImage c = hw::mc::Contents(0);
            std::vector<uint8_t> bytes = kvmc::WriteCardImage(c);
            if (bytes != last) {
                moments.push_back(std::move(c));
                last = std::move(bytes);
            }
        };
        for (int n = 1; n <= 20000; ++n) hw::mc::AtPoll(n, take);
        EXPECT_EQ(create(), mcOK);
        take();
        // The hooks left go with the library's state; the card stays.
        const CardImage end = hw::mc::Contents(0);
        hw::mc::Reset();
        hw::mc::Insert(0, end);
        return moments;
    }
};

struct Creation {
    const char* name;
    const char* folder;
    std::function<eMCStatus()> create;
    std::function<bool()> removeUnfinished;
    std::function<bool()> loads;
};

TEST_F(InterruptedCreation, EveryMomentLeavesTheWholeSaveOrNothingAndTheOtherSavesAsTheyWere) {
    const Creation creations[] = {
        {"career", kCareerFolder, [] { return g_careerSaver.CreateCareer("ALICE"); },
         [] { return g_careerSaver.RemoveUnfinishedCareers() == 1; },
         [] { return g_careerSaver.GetCareerFileState("ALICE") == CareerSaver::FILE_SOUND; }},
        {"options", kConfigFolder, [] { return g_configSaver.CreateConfig(); },
         [] { return g_configSaver.RemoveUnfinishedConfig(); }, [] { return g_configSaver.LoadConfig() == mcOK; }},
    };
    for (const Creation& c : creations) {
        SCOPED_TRACE(c.name);
        // A career saved before, with something of the player's in every file.
        CardImage before;
        before.state = hw::mc::CardState::Formatted;
        before.folders.push_back(kvmc::SaveFolderCard(kBob, "career.ico", {kvmc::File("Career", 1064, 0x42),
                                                                          kvmc::File("sLondon", 163840, 0x17)})
                                     .folders[0]);
        Use(before);
        const std::vector<CardImage> moments = Moments(c.create);
        ASSERT_GT(moments.size(), 5u);
        int removed = 0, kept = 0;
        for (size_t m = 0; m < moments.size(); ++m) {
            SCOPED_TRACE("moment " + std::to_string(m));
            Use(moments[m]);
            testing::internal::CaptureStdout();
            const bool bRemoved = c.removeUnfinished();
            testing::internal::GetCapturedStdout();
            const CardImage after = hw::mc::Contents(0);
            if (Find(after, c.folder)) {
                // A folder start-up keeps is the whole new save.
                ++kept;
                EXPECT_FALSE(bRemoved);
                EXPECT_TRUE(c.loads()) << "a kept folder that does not load";
            } else {
                removed += bRemoved;
            }
            // The career there before, byte for byte.
            const CardFolder* bob = Find(after, kBob);
            ASSERT_NE(bob, nullptr);
            ASSERT_EQ(bob->files.size(), before.folders[0].files.size());
            for (size_t k = 0; k < bob->files.size(); ++k) EXPECT_EQ(bob->files[k].data, before.folders[0].files[k].data);
        }
        EXPECT_GT(removed, 0) << "no moment left an unfinished folder";
        EXPECT_GT(kept, 0);
        hw::mc::Reset();
        CMemCardSaver::ForgetCardSettings();
        Select();
    }
}

} // namespace
