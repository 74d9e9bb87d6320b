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

} // namespace
