// Exported geometry files of the exporter's three kinds, read from the disc by the game's path
// loaders (each against a material table or a texture set), damaged and missing ones refused with
// a reason naming the file; and kvcheck telling the kinds apart by extension.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "../files/DiscFixture.h"
#include "Check.h"
#include "ModelsFixture.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "gps/GpsWriter.h"

namespace {

using ByTable = RendererModel* (*)(const char*, const Tsm*);
using BySet = RendererModel* (*)(const char*, const SCompiledTsdHeader*);

const struct Loader {
    const char* name;
    gps::Export kind;
    ByTable byTable;
    BySet bySet;
} kLoaders[] = {
    {"Gps2", gps::Export::Gps2, static_cast<ByTable>(&loadLod0FromGps2), static_cast<BySet>(&loadLod0FromGps2)},
    {"Cps2", gps::Export::Cps2, static_cast<ByTable>(&loadLod0FromCps2), static_cast<BySet>(&loadLod0FromCps2)},
    {"Kps2", gps::Export::Kps2, static_cast<ByTable>(&loadLod0FromKps2), static_cast<BySet>(&loadLod0FromKps2)},
};

// Two models: the first has a box with stored material 4 and a ramp with material 0 and is
// always lit; the second, a car body, must not be the one returned.
std::vector<gps::ModelDesc> TwoModels() {
    gps::ModelDesc a, b;
    a.buffers.push_back({4, gps::Box(2, 1, 2)});
    a.buffers.push_back({0, gps::Ramp(1, 1, 2)});
    a.objectFlags = 0x40;
    b.buffers.push_back({1, gps::CarBody()});
    return {a, b};
}

std::string Name(const Loader& l, const char* stem) { return std::string("Media\\") + stem + gps::ExtensionOf(l.kind); }

class ExportTest : public kvtest::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        std::memcpy(renderer_m().binOrder, kvtest::kBinOrder, sizeof kvtest::kBinOrder);
        // A set of three materials, each on its own substance of one texture.
        tsc::SetDesc s;
        s.textures.push_back({kvtest::Picture(16, 16, 4), tsc::Format::CT32});
        for (uint32_t i = 0; i < 3; ++i) {
            s.substances.push_back({});
            s.substances.back().texture = 0;
            s.materials.push_back({0, 0, {i}});
        }
        const std::vector<uint8_t> bytes = kvtest::Write(s);
        void* p = HeapAllocate(static_cast<unsigned>(bytes.size()), 128);
        std::memcpy(p, bytes.data(), bytes.size());
        m_pSet = resolvePointers(static_cast<SCompiledTsdHeader*>(p), static_cast<unsigned>(bytes.size()));
        ASSERT_NE(m_pSet, nullptr);
    }
    SCompiledTsdHeader* m_pSet = nullptr;
};

TEST_F(ExportTest, EachKindLoadsItsFirstModelFromTheDiscAgainstATableOrASet) {
    std::vector<kvarchive::Entry> entries;
    for (const Loader& l : kLoaders) entries.push_back({Name(l, "Pair"), gps::WriteExport(l.kind, TwoModels(), 40)});
    WriteArchive(entries);
    for (const Loader& l : kLoaders)
        for (bool bSet : {false, true}) {
            SCOPED_TRACE(std::string(l.name) + (bSet ? " with the set" : " with the table"));
            const std::string name = Name(l, "Pair");
            RendererModel* m = bSet ? l.bySet(name.c_str(), m_pSet) : l.byTable(name.c_str(), tsm(m_pSet));
            ASSERT_NE(m, nullptr) << geometryLastError();
            EXPECT_EQ(m->numBuffers, 2);
            EXPECT_EQ(m->objectFlags, 0x40);
            // Stored material 4 of three is material 1; its clump is the one texture's.
            EXPECT_EQ(m->buffer[0].material.get(), materialFromTsc(m_pSet, 1));
            EXPECT_EQ(m->buffer[1].material.get(), materialFromTsc(m_pSet, 0));
            EXPECT_NE(m->buffer[0].geometry->textureClump.get(), nullptr);
            EXPECT_EQ(m->buffer[0].geometry->numEntries, 36u);
            EXPECT_EQ(m->buffer[1].geometry->numEntries, 24u);
            // The raw batches start with the first batch's header: 36 entries in one batch.
            const unsigned char* raw = m->buffer[0].geometry->rawGeometry.get();
            EXPECT_EQ(reinterpret_cast<uintptr_t>(raw) % 16, 0u);
            EXPECT_EQ(raw[4], 36);
        }
}

TEST_F(ExportTest, MissingAndDamagedFilesAreRefusedNamingTheFile) {
    const std::vector<uint8_t> good = gps::WriteExport(gps::Export::Gps2, TwoModels(), 32);
    const uint32_t offsetAt = 16 + 32 + 4 + 264;
    std::vector<uint8_t> farOffset = good;
    const uint32_t past = static_cast<uint32_t>(good.size());
    std::memcpy(&farOffset[offsetAt], &past, 4);
    const struct {
        const char* stem;
        std::vector<uint8_t> bytes; // empty: not on the disc
        const char* reason;
    } cases[] = {
        {"Missing", {}, "the file does not open"},
        {"Tiny", std::vector<uint8_t>(good.begin(), good.begin() + 5), "shorter than its header"},
        {"Header", std::vector<uint8_t>(good.begin(), good.begin() + 14), "shorter than its header"},
        {"Offset", farOffset, "lies past the end of the file"},
        {"Cut", std::vector<uint8_t>(good.begin(), good.end() - 40), "outside the block"},
    };
    std::vector<kvarchive::Entry> entries;
    for (const Loader& l : kLoaders)
        for (const auto& c : cases)
            if (!c.bytes.empty()) entries.push_back({Name(l, c.stem), c.bytes});
    entries.push_back({"Media\\Good.gps", good});
    WriteArchive(entries);
    // The first file opened reads the disc's directory, which the file layer keeps.
    ASSERT_NE(loadLod0FromGps2("Media\\Good.gps", m_pSet), nullptr);
    for (const Loader& l : kLoaders)
        for (const auto& c : cases) {
            const std::string name = Name(l, c.stem);
            SCOPED_TRACE(name);
            const unsigned uBefore = totalUsed;
            EXPECT_EQ(l.bySet(name.c_str(), m_pSet), nullptr);
            const std::string error = geometryLastError();
            EXPECT_EQ(error.rfind(name + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_EQ(totalUsed, uBefore); // nothing kept of a refused file
        }
    // Without a material table there is nothing to take the stored indices modulo.
    EXPECT_EQ(loadLod0FromCps2(Name(kLoaders[1], "Cut").c_str(), static_cast<const Tsm*>(nullptr)), nullptr);
    EXPECT_NE(std::string(geometryLastError()).find("material table is empty"), std::string::npos);
}

// kvcheck gps on a file on the host: its status and everything it printed.
int Check(const std::string& file, const std::vector<uint8_t>& bytes, std::string& said) {
    const auto path = std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + file);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::FILE* sink = std::tmpfile();
    const int status = kvcheck::Run(*kvcheck::Find("gps"), path, sink, sink);
    std::rewind(sink);
    said.clear();
    for (int c; (c = std::fgetc(sink)) != EOF;) said.push_back(static_cast<char>(c));
    std::fclose(sink);
    std::filesystem::remove(path);
    return status;
}

TEST(ExportCheck, KvcheckNamesTheKindByExtensionAndReadsEveryKindAlike) {
    ASSERT_NE(kvcheck::Find("gps"), nullptr);
    const struct {
        const char* file;
        gps::Export kind;
        const char* says;
    } cases[] = {
        {"a.gps", gps::Export::Gps2, "a Gps2 export"},
        {"b.CPS", gps::Export::Cps2, "a Cps2 export"},
        {"c.kps", gps::Export::Kps2, "a Kps2 export"},
        {"d.bin", gps::Export::Kps2, "unknown kind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = gps::WriteExport(c.kind, TwoModels());
        std::string said;
        EXPECT_EQ(Check(c.file, bytes, said), 0) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find("model 0: 2 buffer(s), flags 0x40"), std::string::npos) << said;
        EXPECT_NE(said.find("model 1 buffer 0: format 0, 72 entries"), std::string::npos) << said;
        EXPECT_EQ(Check(c.file, std::vector<uint8_t>(bytes.begin(), bytes.end() - 40), said), 1);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

} // namespace
