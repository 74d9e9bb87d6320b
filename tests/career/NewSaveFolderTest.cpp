// Save folders are made whole or not at all: a career or options save that makes its folder and
// fails at any step (the card runs out of room part-way, a write is refused) leaves nothing of
// that folder, and the folders a creation left unfinished (the game stopped part-way) are found
// and removed, each with a log line, while everything saved before stays as it was. Every failed
// load or save says what, which file and the card's error.
#include "SaverFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using kvtest::kCareerFolder;
using kvtest::kConfigFolder;
using kvtest::Savers;
using hw::mc::CardFile;
using hw::mc::CardFolder;
using hw::mc::CardImage;

constexpr const char* kFiller = "BESLES-99999FILLER";

class NewSaveFolder : public Savers {
protected:
    // The card in slot 1, its arrival taken as the card check takes it.
    void Use(const CardImage& card) {
        hw::mc::Insert(0, card);
        Noticed();
    }
    static std::vector<std::string> FolderNames() {
        std::vector<std::string> names;
        for (const CardFolder& d : hw::mc::Contents(0).folders) names.push_back(d.name);
        return names;
    }
    static bool Has(const std::string& folder) {
        for (const std::string& n : FolderNames())
            if (n == folder) return true;
        return false;
    }
};

// A card with a career saved before, which nothing may touch, and `free` clusters left by another
// game's folder.
CardImage FilledTo(int free) {
    const CardFolder bob = kvmc::Folder("BESLES-12345CBOB", {kvmc::File("Career", 1064, 0x42)});
    CardImage c = kvmc::NearlyFull(free + hw::mc::FolderClusters(bob) + 2, "99999FILLER");
    c.folders[0].name = kFiller;
    c.folders.push_back(bob);
    EXPECT_EQ(hw::mc::FreeClusters(c), free);
    return c;
}

struct FailedCreation {
    const char* name;
    std::function<CardImage()> card;
    std::function<void()> fault; // set up just before the save
    bool career;                 // the career's folder, else the options'
};

TEST_F(NewSaveFolder, AFailedCreationLeavesNothingOfItsFolderAndSaysWhy) {
    // A new career takes 687 clusters (its folder 6, system files 3, trailers 676, career file 2):
    // each card below runs out at another step.
    const FailedCreation cases[] = {
        {"no room for the folder", [] { return FilledTo(1); }, [] {}, true},
        {"room for the folder and two system files", [] { return FilledTo(4); }, [] {}, true},
        {"no room for the first trailer", [] { return FilledTo(100); }, [] {}, true},
        {"room up to the third trailer", [] { return FilledTo(450); }, [] {}, true},
        {"no room for the career file", [] { return FilledTo(686); }, [] {}, true},
        {"every write refused", [] { return FilledTo(2000); }, [] { hw::mc::FailNext(sceMcFuncNoWrite, 100); }, true},
        {"the read-back refused", [] { return FilledTo(2000); }, [] { hw::mc::FailNext(sceMcFuncNoRead, 100); }, true},
        {"options: no room for the file", [] { return FilledTo(6); }, [] {}, false},
        {"options: every close refused", [] { return FilledTo(2000); }, [] { hw::mc::FailNext(sceMcFuncNoClose, 100); }, false},
    };
    for (const FailedCreation& c : cases) {
        SCOPED_TRACE(c.name);
        const CardImage card = c.card();
        Use(card);
        c.fault();
        testing::internal::CaptureStdout();
        const eMCStatus e = c.career ? g_careerSaver.CreateCareer("ALICE") : g_configSaver.CreateConfig();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(e, mcOK);
        EXPECT_FALSE(Has(c.career ? kCareerFolder : kConfigFolder)) << "the new folder stayed";
        // The folders there before, byte for byte.
        const CardImage after = hw::mc::Contents(0);
        ASSERT_EQ(after.folders.size(), card.folders.size());
        for (size_t i = 0; i < card.folders.size(); ++i) {
            EXPECT_EQ(after.folders[i].name, card.folders[i].name);
            ASSERT_EQ(after.folders[i].files.size(), card.folders[i].files.size());
            for (size_t k = 0; k < card.folders[i].files.size(); ++k)
                EXPECT_EQ(after.folders[i].files[k].data, card.folders[i].files[k].data);
        }
        EXPECT_NE(log.find(c.career ? "memory card: could not save the new career \"ALICE\" (BESLES-12345CALICE/"
                                    : "memory card: could not save the options (BESLES-12345KVCONFIG/"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("could not be removed"), std::string::npos) << log;
        // The listing offers no career that cannot be loaded.
        MUDirectory names[6];
        const unsigned n = g_careerSaver.GetCareerListing(names, 6);
        ASSERT_EQ(n, 1u);
        EXPECT_STREQ(names[0].dirName, "BOB");
        // Faults not used up go with the card.
        hw::mc::Reset();
    }
    // With room, the same creation goes through and keeps its folder.
    Use(FilledTo(687));
    EXPECT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    EXPECT_TRUE(Has(kCareerFolder));
}

// What a creation leaves when the game stops part-way, and what it never leaves.
struct LeftFolder {
    const char* name;
    std::vector<CardFile> files; // besides the system files
    bool unfinished;
};

// Only a creation's own mark makes a folder go at the next start (tests/card_safety holds the marked
// folders): a folder without it is left as it is, however little or damaged it holds.
TEST_F(NewSaveFolder, FoldersWithoutACreationsMarkAreNeverRemoved) {
    const std::vector<uint8_t> career = kvsave::CareerFile(kvsave::CareerRecord{});
    const CardFile whole{"Career", sceMcFileAttrFileDefault, {}, {}, career};
    const LeftFolder careers[] = {
        {"CSYS", {}, false}, // the system files alone
        {"CZERO", {kvmc::File("sLondon", 0)}, false},
        {"CTWO", {kvmc::File("sLondon", 163840, 0), kvmc::File("sLouisiana", 0)}, false},
        {"CEMPTY", {kvmc::File("sLondon", 163840, 0), kvmc::File("Career", 0)}, false},
        {"CWHOLE", {kvmc::File("sLondon", 163840, 0), whole}, false},
        // A damaged career file is not a creation cut short: it stays for the player to see.
        {"CSHORT", {kvmc::File("sLondon", 163840, 0), kvmc::File("Career", 1000)}, false},
        // A folder holding a replay holds something saved.
        {"CREPLAY", {kvmc::File("rLondon - JUMP", 500)}, false},
        {"COTHER", {kvmc::File("Notes", 10)}, false},
    };
    CardImage card = FilledTo(4000);
    for (const LeftFolder& f : careers) {
        CardImage one = kvmc::SaveFolderCard(std::string("BESLES-12345") + f.name, "career.ico", f.files);
        card.folders.push_back(one.folders[0]);
    }
    Use(card);
    testing::internal::CaptureStdout();
    EXPECT_EQ(g_careerSaver.RemoveUnfinishedCareers(), 0u);
    const std::string log = testing::internal::GetCapturedStdout();
    for (const LeftFolder& f : careers) {
        SCOPED_TRACE(f.name);
        const std::string folder = std::string("BESLES-12345") + f.name;
        EXPECT_EQ(Has(folder), !f.unfinished);
        EXPECT_EQ(log.find("memory card: removed " + folder + ", left by a career creation that did not finish") !=
                      std::string::npos,
                  f.unfinished)
            << log;
    }
    EXPECT_TRUE(Has(kFiller));
    EXPECT_EQ(g_careerSaver.LoadCareer(&"CWHOLE"[1]), mcOK) << "the whole career still loads";

    // The options: neither an empty "Config" nor a damaged one goes.
    for (const auto& [config, unfinished] : {std::pair{kvmc::File("Config", 0), false}, {kvmc::File("Config", 6000), false}}) {
        Use(kvmc::SaveFolderCard(kConfigFolder, "config.ico", {config}));
        EXPECT_EQ(g_configSaver.RemoveUnfinishedConfig(), unfinished);
        EXPECT_EQ(Has(kConfigFolder), !unfinished);
    }
}

struct Failure {
    const char* name;
    std::function<eMCStatus()> run;
    const char* line;
};

TEST_F(NewSaveFolder, EachFailedLoadOrSaveIsLoggedWithItsFileAndTheCardsError) {
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK);
    const Failure cases[] = {
        {"a damaged career file",
         [this] {
             PutCardFile(kCareerFolder, "Career", std::vector<uint8_t>(1064, 1));
             return g_careerSaver.LoadCareer("ALICE");
         },
         "memory card: could not load the career \"ALICE\" (BESLES-12345CALICE/Career): the file is damaged (its size, "
         "checksum or contents) [mcCorruptData, device MCOK]"},
        {"a career that is not there", [] { return g_careerSaver.LoadCareer("NOBODY"); },
         "memory card: could not load the career \"NOBODY\" (BESLES-12345CNOBODY/Career): no card, another card, or no "
         "such file [mcCardRemoved"},
        {"options the card cannot read",
         [] {
             hw::mc::FailNext(sceMcFuncNoRead, 5);
             return g_configSaver.LoadConfig();
         },
         "memory card: could not load the options (BESLES-12345KVCONFIG/Config): the card refused it [mcCardError, device "
         "MCERR_READ]"},
        {"a career saved since by another console",
         [] {
             g_careerSaver.careerInfo.modification.Year = 1999;
             return g_careerSaver.UpdateCareer("ALICE", LONDON_FILM);
         },
         "memory card: could not save the career \"ALICE\" (not the card it was saved on) (BESLES-12345CALICE/Career)"},
        {"options the card will not write",
         [] {
             hw::mc::FailNext(sceMcFuncNoWrite, 5);
             return g_configSaver.OverwriteConfig();
         },
         "memory card: could not save the options (BESLES-12345KVCONFIG/Config): the card refused it [mcCardError, device "
         "MCERR_WRITE]"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_NE(c.run(), mcOK);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    // A load that works says nothing.
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK);
    testing::internal::CaptureStdout();
    EXPECT_EQ(g_configSaver.LoadConfig(), mcOK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
