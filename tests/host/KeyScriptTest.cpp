// Key scripts: what a developer writes becomes key events in frame order, and each mistake is
// named with its line.
#include "backend/KeyScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using backend::KeyEvent;

std::string Show(const std::vector<KeyEvent>& events) {
    std::string s;
    for (const KeyEvent& e : events) s += std::to_string(e.frame) + " " + e.key + (e.down ? " down\n" : " up\n");
    return s;
}

// A time with + counts from the time written on the previous action line, not from a tap's
// release: after 200, +0 stays 200, +1 gives 201 and +9 gives 210. A tap becomes a press at its
// time and a release one frame later, so the one at 210 ends at 211. One action may name several
// keys.
TEST(KeyScript, ActionsBecomeEventsInFrameOrderWithTheMapsSpelling) {
    std::vector<KeyEvent> events;
    int line = -1;
    std::string why;
    ASSERT_TRUE(backend::ParseKeyScript("# the main menu\n"
                                        "200  tap      return        # START\n"
                                        "\n"
                                        "+0   press    x pagedown\n"
                                        "+1   release  X\n"
                                        "+9   TAP      escape\n",
                                        events, line, why))
        << why;
    // The tap's release lands at 201, after the press written for 200 and before the release
    // written for 201; keys take the map's spelling whatever case the script used.
    const std::vector<KeyEvent> expected = {
        {200, "Return", true}, {200, "X", true},       {200, "PageDown", true}, {201, "Return", false},
        {201, "X", false},     {210, "Escape", true}, {211, "Escape", false},
    };
    EXPECT_EQ(events, expected) << Show(events);
}

TEST(KeyScript, MistakesAreRefusedWithTheirLineAndNothingIsKept) {
    struct Case {
        const char* text;
        int line;
        const char* why;
    };
    const Case cases[] = {
        {"10 tap X\n20 tap F12\n", 2, "unknown key 'F12'"},
        {"10 hold X\n", 1, "unknown action 'hold'"},
        {"10 tap\n", 1, "expected TIME ACTION KEYS"},
        {"ten tap X\n", 1, "bad time 'ten'"},
        {"+-3 tap X\n", 1, "bad time '+-3'"},
        {"20 tap X\n10 tap C\n", 2, "time goes backwards"},
        {"99999999999999999999999 tap X\n", 1, "bad time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<KeyEvent> events = {{1, "X", true}};
        int line = -1;
        std::string why;
        EXPECT_FALSE(backend::ParseKeyScript(c.text, events, line, why));
        EXPECT_EQ(line, c.line);
        // Matching part of the message lets the number too large for 64 bits be checked by "bad
        // time" alone.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(events.size(), 1u) << "a refused script leaves what was there";
    }
}

TEST(KeyScript, AMissingFileIsNamed) {
    std::vector<KeyEvent> events;
    int line = -1;
    std::string why;
    EXPECT_FALSE(backend::LoadKeyScriptFile("/nonexistent/keys.txt", events, line, why));
    // Script lines count from 1, so 0 says the failure belongs to no line.
    EXPECT_EQ(line, 0);
    EXPECT_EQ(why, "cannot read /nonexistent/keys.txt");
}

} // namespace
