// kvcheck prop: a written table gives one line per slot; a damaged one the resolve pass's reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Check.h"
#include "prop/PropWriter.h"

namespace {

TEST(CheckPropTest, OneLinePerSlotOrTheReason) {
    const kvcheck::Format* f = kvcheck::Find("prop");
    ASSERT_NE(f, nullptr);
    kvprop::TableDesc desc;
    std::string error;
    ASSERT_TRUE(kvprop::ParseDescription("crate 1\nempty\nfence 3 1.2\n", desc, error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(kvprop::WritePropTable(desc, bytes, error)) << error;
    kvcheck::Report r;
    ASSERT_TRUE(f->check("table.prop", bytes, r)) << r.error;
    EXPECT_EQ(r.records, (std::vector<std::string>{
                             "prop 0: mass 20, object 0, own textures, 1 primitive(s), 1 part(s), 1 panel(s), 0 with a body, 0 with a shadow",
                             "prop 1: empty",
                             "prop 2: mass 30, object 0, own textures, 3 primitive(s), 2 part(s), 2 panel(s), 1 with a body, 1 with a shadow"}));
    bytes[4] = 4;
    kvcheck::Report bad;
    EXPECT_FALSE(f->check("table.prop", bytes, bad));
    EXPECT_EQ(bad.error, "the prop table's version is 4, not 3");
    EXPECT_FALSE(kvprop::ParseDescription("crate\n", desc, error));
    EXPECT_EQ(error, "line 1: not understood: crate");
}

// The burning props the writer's statements name: a hoop of one panel whose two posts collide,
// and a gate of nine panels that each get a body once off; a hoop needs a positive radius.
TEST(CheckPropTest, HoopAndGateStatements) {
    const kvcheck::Format* f = kvcheck::Find("prop");
    ASSERT_NE(f, nullptr);
    kvprop::TableDesc desc;
    std::string error;
    ASSERT_TRUE(kvprop::ParseDescription("hoop 2.5\ngate # nine panels\n", desc, error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(kvprop::WritePropTable(desc, bytes, error)) << error;
    kvcheck::Report r;
    ASSERT_TRUE(f->check("table.prop", bytes, r)) << r.error;
    EXPECT_EQ(r.records, (std::vector<std::string>{
                             "prop 0: mass 200, object 0, own textures, 3 primitive(s), 1 part(s), 1 panel(s), 0 with a body, 0 with a shadow",
                             "prop 1: mass 60, object 0, own textures, 1 primitive(s), 9 part(s), 9 panel(s), 9 with a body, 0 with a shadow"}));
    for (const char* bad : {"hoop\n", "hoop 0\n", "hoop -1\n"}) {
        kvprop::TableDesc d;
        EXPECT_FALSE(kvprop::ParseDescription(bad, d, error)) << bad;
        EXPECT_EQ(error, "line 1: not understood: " + std::string(bad, std::strlen(bad) - 1));
    }
}

// What the table checks drop and keep, each as kvcheck shows it: a part of another kind whose data
// offset points anywhere and shadow blocks on 4-byte boundaries load; what would be read outside
// the table, off its boundary or without a texture set is refused.
TEST(CheckPropTest, RefusalsKeptAndDropped) {
    const kvcheck::Format* f = kvcheck::Find("prop");
    ASSERT_NE(f, nullptr);
    auto write = [](kvprop::TableDesc desc, kvprop::Layout* layout = nullptr) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(kvprop::WritePropTable(desc, bytes, error, layout)) << error;
        return bytes;
    };
    kvprop::TableDesc base;
    base.props = {kvprop::Crate(), kvprop::Fence()};
    kvprop::Layout L;
    const std::vector<uint8_t> good = write(base, &L);
    auto poke = [&](uint32_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    kvprop::TableDesc marked = base;
    kvprop::PartDesc marker;
    marker.type = 2;
    marker.data = 0xFFFFFF03u;
    marked.props[1]->parts[0].children.push_back(marker);
    kvprop::TableDesc offQuadwords = base;
    offQuadwords.shadowsOffQuadwords = true;
    const uint32_t fence = L.props[1], board = L.parts[2];
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expected; // the second slot's line, or the reason
        bool loads;
    } cases[] = {
        {"a part of another kind with data anywhere", write(marked),
         "prop 1: mass 30, object 0, own textures, 3 primitive(s), 3 part(s), 2 panel(s), 1 with a body, 1 with a shadow", true},
        {"shadow blocks on 4-byte boundaries", write(offQuadwords),
         "prop 1: mass 30, object 0, own textures, 3 primitive(s), 2 part(s), 2 panel(s), 1 with a body, 1 with a shadow", true},
        {"a part past the table", poke(fence + 56, static_cast<uint32_t>(good.size())), "a part record at table offset", false},
        {"a part off a 4-byte boundary", poke(board + 8, L.parts[1] + 2 - fence), "lies outside its block", false},
        {"a prop off a 16-byte boundary", poke(20, fence + 4), "a prop record at table offset", false},
        {"panel geometry without a texture set", poke(fence + 48, 0), "a panel has geometry but its prop has no texture set", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvcheck::Report r;
        const bool ok = f->check("table.prop", c.bytes, r);
        EXPECT_EQ(ok, c.loads) << r.error;
        if (c.loads) {
            ASSERT_EQ(r.records.size(), 2u);
            EXPECT_EQ(r.records[1], c.expected);
        } else {
            EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
        }
    }
}

} // namespace
