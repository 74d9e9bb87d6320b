// The loading functions kvcheck and the fuzz targets share: a writer-made set and export load,
// a damaged one gives the loader's reason, and a geometry export loads against a given set.
#include <gtest/gtest.h>

#include "Loaders.h"
#include "ModelsFixture.h"
#include "Renderer/Geometry.h"
#include "gps/GpsWriter.h"
#include "heap/HeapWalk.h"

#include <functional>
#include <string>
#include <vector>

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

// The loaders keep their last file's block until their next call. A caller that starts the heap
// over in between (as the tests do) took those blocks back with the rest: the next call frees
// nothing a second time and leaves a sound heap.
TEST_F(ModelsTest, KvcheckLoadersForgetTheirBlocksWhenTheHeapStartsOver) {
    const std::vector<uint8_t> set = Write(OneTextureSet(tsc::Format::T8, 32, 32));
    gps::ModelDesc m;
    m.buffers.push_back({3, gps::Ramp(2, 1, 4)});
    const std::vector<uint8_t> file = gps::WriteGps({m});
    struct Case {
        const char* what;
        std::function<bool()> load;
    };
    const Case cases[] = {
        {"texture set",
         [&] {
             SCompiledTsdHeader* h = nullptr;
             std::string error;
             return kvcheck::LoadTsc(set.data(), set.size(), &h, error);
         }},
        {"geometry export and its one-material table",
         [&] {
             RendererModel* model = nullptr;
             std::string error;
             return kvcheck::LoadGps(file.data(), file.size(), &model, error);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.load());
        HeapInit();
        testing::internal::CaptureStdout();
        const bool loaded = c.load();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the heap reported a free";
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(heaptest::WalkHeap());
    }
}
