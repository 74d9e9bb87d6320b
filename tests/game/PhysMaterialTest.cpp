// The ground materials' table: records as stored, the bumpiness rule, the refusal of a count the
// table or the file does not bear out, and kvcheck's view of good and broken files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Check.h"
#include "Game/PhysMaterialManager.h"
#include "System/PhysicsSetup.h"
#include "cmat/CmatWriter.h"
#include "physics/interface/phTypes.h"

namespace {

// Loads ground material tables built in memory and checks what the manager makes of them. Load
// passes the bytes to CreatePhysMaterialManager, which on success publishes the new manager in the
// global _pCPhysMaterialManager; the physics callback reads its values from there. On refusal the
// call returns null, and the code and reason can be asked for while the earlier manager stays in
// place. The last test sends the same kinds of bytes through kvcheck as a real file. The global
// outlives a test, so TearDown destroys it.
class PhysMaterialTest : public ::testing::Test {
protected:
    void TearDown() override { DestroyPhysMaterialManager(); }
    static CPhysMaterialManager* Load(const std::vector<uint8_t>& file, ECmatError* error = nullptr) {
        return CreatePhysMaterialManager(file.data(), static_cast<unsigned>(file.size()), error);
    }
};

TEST_F(PhysMaterialTest, ThreeRecordsGiveThreeMaterialsAndGrassIsStillBumpy) {
    // The values of a record are e, mu, eT and traction, in that order.
    const std::vector<cmat::Material> three = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}, {0.9f, 1.0f, 1.1f, 1.2f}};
    CPhysMaterialManager* m = Load(cmat::WriteCmat(three, 7));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(_pCPhysMaterialManager, m);
    EXPECT_EQ(m->nmat(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(m->e(i), three[i].e);
        EXPECT_FLOAT_EQ(m->mu(i), three[i].mu);
        EXPECT_FLOAT_EQ(m->eT(i), three[i].eT);
        EXPECT_FLOAT_EQ(m->traction(i), three[i].traction);
        EXPECT_EQ(m->bumpiness(i), 0.0f);
    }
    // Bumpiness is not one of a record's four values: the manager supplies it by index, 0.01 for
    // GRASS and 0 for the three materials read here.
    EXPECT_FLOAT_EQ(m->bumpiness(GRASS), 0.01f) << "even though the table does not list it";
    // The car's own entries exist however short the file: written and read back, nothing else moves.
    m->Setmu(33, 0.25f);
    m->Sete(33, 0.5f);
    EXPECT_EQ(m->mu(33), 0.25f);
    EXPECT_EQ(m->e(33), 0.5f);
    // Entry 11 was neither in the file nor set, so it must read as zero; entry 34 shows that the
    // writes to 33 did not spill into the next record.
    EXPECT_EQ(m->mu(11), 0.0f);
    EXPECT_EQ(m->mat[34].properties[1], 0.0f);
}

TEST_F(PhysMaterialTest, ThePhysicsCallbackReadsTheManagersTable) {
    std::vector<cmat::Material> table = cmat::DefaultMaterials();
    // Four different eighths, which a float holds exactly, so the values can be compared with
    // EXPECT_EQ and a swapped pair of fields would show.
    table[SAND] = {0.125f, 0.375f, 0.625f, 0.875f};
    ASSERT_NE(Load(cmat::WriteCmat(table)), nullptr);
    PHmaterialData out{};
    materialCallback(SAND, &out);
    EXPECT_EQ(out.elasticity, 0.125f);
    EXPECT_EQ(out.friction, 0.375f);
    EXPECT_EQ(out.eT, 0.625f);
    _pCPhysMaterialManager->Setmu(SAND, 0.5f);
    materialCallback(SAND, &out);
    EXPECT_EQ(out.friction, 0.5f) << "the car's changes reach the physics";
}

TEST_F(PhysMaterialTest, ACountOutsideTheTableOrTheFileRefusesTheWholeFile) {
    const std::vector<uint8_t> full = cmat::WriteCmat(cmat::DefaultMaterials());
    std::vector<uint8_t> trailing = full;
    trailing.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        ECmatError error;
        const char* reason;
    };
    // A file is a 16-byte header plus 16 bytes a record: 45 records take 16 + 45 * 16 = 736 bytes,
    // and 4 take 80. The count is judged before the size, so five records claiming 64 report a bad
    // count, not a size mismatch.
    const Case cases[] = {
        {"50 records", cmat::WriteCmat(std::vector<cmat::Material>(50, {1, 1, 1, 1})), CMAT_BAD_COUNT,
         "the file claims 50 materials; the game has 45"},
        {"a count of 43,821", cmat::WriteCmat(cmat::DefaultMaterials(), 1, 43821), CMAT_BAD_COUNT,
         "the file claims 43821 materials; the game has 45"},
        {"negative count", cmat::BreakCmat(full, cmat::Break::NegativeCount), CMAT_BAD_COUNT,
         "the file claims -1 materials; the game has 45"},
        {"count past the file", cmat::BreakCmat(cmat::WriteCmat(std::vector<cmat::Material>(5)), cmat::Break::CountTooLarge),
         CMAT_BAD_COUNT, "the file claims 64 materials"},
        {"last record cut", cmat::BreakCmat(full, cmat::Break::Truncated), CMAT_SIZE_MISMATCH,
         "45 materials take 736 bytes; the file has 728"},
        {"a byte after the last record", trailing, CMAT_SIZE_MISMATCH, "45 materials take 736 bytes; the file has 737"},
        {"fewer records than the count", cmat::WriteCmat(std::vector<cmat::Material>(3), 1, 4), CMAT_SIZE_MISMATCH,
         "4 materials take 80 bytes; the file has 64"},
        {"short header", cmat::BreakCmat(full, cmat::Break::ShortHeader), CMAT_SHORT_HEADER,
         "the file is shorter than its 16-byte header"},
    };
    // A refused file leaves the table that was loaded before it.
    ASSERT_NE(Load(full), nullptr);
    // This value is set after loading, so finding it again below shows that the refused files
    // neither replaced nor reloaded the table.
    _pCPhysMaterialManager->Setmu(SAND, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from CMAT_OK means the expected code must have been written by this very call.
        ECmatError error = CMAT_OK;
        EXPECT_EQ(Load(c.file, &error), nullptr);
        EXPECT_EQ(error, c.error);
        // Some expected reasons are only the beginning of the message, so a substring is searched
        // for.
        EXPECT_NE(std::string(cmatLastReason()).find(c.reason), std::string::npos) << cmatLastReason();
        ASSERT_NE(_pCPhysMaterialManager, nullptr);
        EXPECT_EQ(_pCPhysMaterialManager->nmat(), 45);
        EXPECT_EQ(_pCPhysMaterialManager->mu(SAND), 0.5f);
    }
    // The bounds themselves are tables the game takes.
    for (size_t n : {size_t{0}, size_t{45}}) {
        // A table of no records is accepted too, and grass still gets its bumpiness.
        CPhysMaterialManager* m = Load(cmat::WriteCmat(std::vector<cmat::Material>(n, {1, 1, 1, 1})));
        ASSERT_NE(m, nullptr) << n;
        EXPECT_EQ(m->nmat(), static_cast<int>(n));
        EXPECT_FLOAT_EQ(m->bumpiness(GRASS), 0.01f);
    }
}

// Runs kvcheck on the bytes as a file and returns what it printed, normal output first and errors
// after it. The status is kvcheck's own, or -1 if it knows no "cmat" format.
std::string RunCheck(const std::vector<uint8_t>& bytes, int& status) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "kv_game_cmat.dat";
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before kvcheck opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const kvcheck::Format* f = kvcheck::Find("cmat");
    if (!f) {
        status = -1;
        return {};
    }
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    status = kvcheck::Run(*f, path, out, err);
    std::string text;
    for (std::FILE* s : {out, err}) {
        // After kvcheck's writes the position stands at the end, and reading from there would give
        // nothing.
        std::rewind(s);
        char buf[256];
        while (std::fgets(buf, sizeof buf, s)) text += buf;
        std::fclose(s);
    }
    std::filesystem::remove(path);
    return text;
}

TEST_F(PhysMaterialTest, KvcheckListsTheMaterialsOrTheReason) {
    int status = 0;
    std::string text = RunCheck(cmat::WriteCmat({{0.5f, 0.25f, 1, 2}}), status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find("material 0: e 0.5, mu 0.25, eT 1, traction 2, bumpiness 0"), std::string::npos) << text;
    // Three records with a claimed count of 64 give status 1 and the loader's reason, the same
    // wording the game reports.
    text = RunCheck(cmat::BreakCmat(cmat::WriteCmat(std::vector<cmat::Material>(3)), cmat::Break::CountTooLarge), status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("the file claims 64 materials; the game has 45"), std::string::npos) << text;
    // Three bytes cannot hold the header, so the file has to be refused before a count is read
    // from it.
    text = RunCheck({1, 2, 3}, status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("shorter than its 16-byte header"), std::string::npos) << text;
}

} // namespace
