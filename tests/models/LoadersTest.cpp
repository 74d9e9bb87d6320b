// The loading functions kvcheck and the fuzz targets share: a writer-made set and export load,
// a damaged one gives the loader's reason, and a geometry export loads against a given set.
#include <gtest/gtest.h>

#include "Loaders.h"
#include "ModelsFixture.h"
#include "Renderer/Geometry.h"
#include "gps/GpsWriter.h"

using namespace kvtest;

TEST_F(ModelsTest, KvcheckLoadersAcceptWriterFilesAndGiveReasonsForDamage) {
    std::vector<uint8_t> set = Write(OneTextureSet(tsc::Format::T8, 32, 32));
    SCompiledTsdHeader* h = nullptr;
    std::string error;
    ASSERT_TRUE(kvcheck::LoadTsc(set.data(), set.size(), &h, error)) << error;
    EXPECT_EQ(tsm(h)->numMaterials, 1u);
    std::vector<uint8_t> cut(set.begin(), set.begin() + 100);
    EXPECT_FALSE(kvcheck::LoadTsc(cut.data(), cut.size(), &h, error));
    EXPECT_NE(error, "");

    gps::ModelDesc m;
    m.buffers.push_back({3, gps::Ramp(2, 1, 4)});
    std::vector<uint8_t> file = gps::WriteGps({m});
    RendererModel* model = nullptr;
    ASSERT_TRUE(kvcheck::LoadGps(file.data(), file.size(), &model, error)) << error;
    EXPECT_EQ(model->buffer[0].geometry->numEntries, 24u); // three quads and two end triangles
    EXPECT_FALSE(kvcheck::LoadGps(file.data(), 200, &model, error));
    EXPECT_NE(error, "");
}
