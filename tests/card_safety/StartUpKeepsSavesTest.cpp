// Start-up never removes what a player saved: a career or options folder whose files are missing,
// empty, cut short or damaged stays on the card as it is, every other file of it byte for byte,
// and a career whose main file cannot be loaded is listed as damaged rather than taken away.
#include "career/SaverFixture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Frontend/FEMemCardData.h"

namespace {

using hw::mc::CardFile;
using hw::mc::CardFolder;
using hw::mc::CardImage;
using kvtest::kCareerFolder;
using kvtest::kConfigFolder;

class StartUp : public kvtest::Savers {
protected:
    void Use(const CardImage& card) {
        hw::mc::Insert(0, card);
        Noticed();
    }
    // What the card check does with a card before it measures it.
    void CheckAsStartUpDoes() {
        EXPECT_EQ(g_careerSaver.RemoveUnfinishedCareers(), 0u);
        EXPECT_FALSE(g_configSaver.RemoveUnfinishedConfig());
    }
};

struct Damage {
    const char* name;
    // The file's new bytes, or none for a file taken away.
    std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>&)> apply;
};

const Damage kDamages[] = {
    {"missing", [](const std::vector<uint8_t>&) { return std::optional<std::vector<uint8_t>>(); }},
    {"empty", [](const std::vector<uint8_t>&) { return std::optional(std::vector<uint8_t>()); }},
    {"truncated",
     [](const std::vector<uint8_t>& b) { return std::optional(std::vector<uint8_t>(b.begin(), b.begin() + b.size() / 2)); }},
    {"bit-flipped",
     [](const std::vector<uint8_t>& b) {
         std::vector<uint8_t> out = b;
         out[out.size() / 2 + 5] ^= 0x04;
         return std::optional(out);
     }},
};

struct Target {
    const char* folder;
    const char* file;
    bool careerUnloadable; // the career can no longer be loaded
};

const Target kTargets[] = {
    {kCareerFolder, "Career", true},
    {kCareerFolder, "sLondon", false},
    {kCareerFolder, "sMonaco", false},
    {kCareerFolder, "rLondon - JUMP", false},
    {kCareerFolder, "icon.sys", false},
    {kCareerFolder, "career.ico", false},
    {kCareerFolder, kCareerFolder, false}, // the folder-named system file
    {kConfigFolder, "Config", false},
    {kConfigFolder, "icon.sys", false},
    {kConfigFolder, "config.ico", false},
    {kConfigFolder, kConfigFolder, false},
};

TEST_F(StartUp, NoDamagedOrMissingFileMakesAFolderGo) {
    // A career with a stored trailer, a replay and the options, saved by the game itself.
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK);
    CardImage saved = hw::mc::Contents(0);
    for (CardFolder& d : saved.folders)
        if (d.name == kCareerFolder) {
            d.files.push_back(kvmc::File("rLondon - JUMP", 700, 0x37));
            for (CardFile& f : d.files)
                if (f.name == "sLondon") f.data[100] = 0x42; // not a fresh file
        }

    for (const Target& t : kTargets) {
        for (const Damage& damage : kDamages) {
            SCOPED_TRACE(std::string(t.folder) + "/" + t.file + " " + damage.name);
            CardImage card = saved;
            bool found = false;
            for (CardFolder& d : card.folders) {
                if (d.name != t.folder) continue;
                for (auto it = d.files.begin(); it != d.files.end(); ++it) {
                    if (it->name != t.file) continue;
                    found = true;
                    if (auto bytes = damage.apply(it->data)) it->data = *bytes;
                    else d.files.erase(it);
                    break;
                }
            }
            ASSERT_TRUE(found);
            Use(card);
            CheckAsStartUpDoes();
            // Every folder and file as it was, the damaged one included.
            const CardImage after = hw::mc::Contents(0);
            ASSERT_EQ(after.folders.size(), card.folders.size());
            for (size_t i = 0; i < card.folders.size(); ++i) {
                EXPECT_EQ(after.folders[i].name, card.folders[i].name);
                ASSERT_EQ(after.folders[i].files.size(), card.folders[i].files.size());
                for (size_t k = 0; k < card.folders[i].files.size(); ++k) {
                    EXPECT_EQ(after.folders[i].files[k].name, card.folders[i].files[k].name);
                    EXPECT_EQ(after.folders[i].files[k].data, card.folders[i].files[k].data) << after.folders[i].files[k].name;
                }
            }
            // The career stays in the list; one that cannot be loaded says so.
            MUDirectory names[6];
            ASSERT_EQ(g_careerSaver.GetCareerListing(names, 6), 1u);
            EXPECT_STREQ(names[0].dirName, "ALICE");
            EXPECT_EQ(g_careerSaver.GetCareerFileState("ALICE"),
                      t.careerUnloadable ? CareerSaver::FILE_DAMAGED : CareerSaver::FILE_SOUND);
        }
    }
}

TEST_F(StartUp, TheCareerListShowsADamagedCareerAsDamaged) {
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    ASSERT_EQ(g_careerSaver.CreateCareer("BOB"), mcOK);
    PutCardFile("BESLES-12345CBOB", "Career", std::vector<uint8_t>(1064, 1));
    ReadCareerListing();
    CheckCareerFiles();
    ASSERT_EQ(iNumKestravaSaves, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kestravaDirList[i]);
        EXPECT_EQ(bKestravaDamaged[i], std::string(kestravaDirList[i]) == "BOB");
    }
}

} // namespace
