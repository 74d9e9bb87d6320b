// The mission writer's "textprop" line gives a node a string property: the game's string reader
// must find the words in the string table, and the writer must refuse a line it cannot place.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Mission/ControlNodes.h"
#include "mps/MpsText.h"
#include "nodes/NodeBench.h"

namespace {

using kvtest::kHead;

class TextPropTest : public kvtest::NodeBench {
protected:
    static CTextBoxNode* TextBox(int node) {
        return static_cast<CTextBoxNode*>(static_cast<_tagHANDLE*>(Node(node))->pClass);
    }
    static std::string Shown(int node) {
        const char* text = mission()->GetString(TextBox(node)->m_iString);
        return text ? text : "(none)";
    }
};

TEST_F(TextPropTest, ATextBoxShowsTheWordsOfItsLineAndTwoBoxesShareOneEntry) {
    Begin(kHead + "string Title|Objective\n"
                  "node class=4 key=4,1\n"
                  "textprop pText Three  gates: go!\n"
                  "prop int pTimer 2\n"
                  "node class=4 key=4,2\n"
                  "textprop pText Hold still\n"
                  "node class=4 key=4,3\n"
                  "textprop pText Three gates: go!\n");
    // Words are joined by single spaces, whatever the line's spacing.
    EXPECT_EQ(Shown(0), "Three gates: go!");
    EXPECT_EQ(Shown(1), "Hold still");
    EXPECT_EQ(TextBox(2)->m_iString, TextBox(0)->m_iString);
    EXPECT_EQ(TextBox(0)->m_iTimer, 100) << "the timer's seconds still read beside the text";
    EXPECT_EQ(mission()->GetString(0), std::string("Title")) << "the stunt's own strings keep their places";
}

TEST(TextPropLine, ALineThatCannotBePlacedIsRefusedNamingItsLine) {
    struct Case {
        const char* lines;
        const char* error;
    };
    const Case cases[] = {
        {"settings type=1\ntextprop pText Hello\n", "line 2: textprop must follow a node"},
        {"settings type=1\nnode class=4 key=4,1\ninstance class=3 key=1,1\ntextprop pText Hello\n",
         "line 4: textprop must follow a node"},
        {"settings type=1\nnode class=4 key=4,1\ntextprop pText\n", "line 3: textprop NAME WORDS..."},
    };
    for (const Case& c : cases) {
        try {
            mps::ParseText(c.lines);
            ADD_FAILURE() << "accepted: " << c.lines;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.lines;
        }
    }
}

} // namespace
