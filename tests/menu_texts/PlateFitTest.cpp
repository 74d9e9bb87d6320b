// The sample projects' texts against their plates, from the projects' own data and the drawn
// font's measures as the library lays a text out: every label of a fixed text lies inside its
// plate with room at both ends, no two buttons' plates overlap, no text of a screen runs onto a
// plate that is not its own, and the controller notice lies on the visible screen clear of every
// plate of its project.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fep/MenuText.h"
#include "fep/SampleMenus.h"
#include "font/FontWriter.h"

namespace {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

std::string Describe(const Box& b) {
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ") .. (" + std::to_string(b.right) + ", " +
           std::to_string(b.bottom) + ")";
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
    return out;
}

const kvfont::FontDesc& MenuFont() {
    static const kvfont::FontDesc font = kvfont::DrawnFont(2);
    return font;
}

// A fixed text's glyphs where the library puts them: from its left x over its measured width, on
// the line's height at its box's vertical place.
Box TextBox(const kvfep::Project& p, const kvfep::Icon& icon, int x, int y) {
    const std::u16string& text = p.texts.at(icon.textNumber);
    const kvfep::TextSpan span = kvfep::PlaceLabel(MenuFont(), text, icon, x);
    const float h = float(MenuFont().lineHeight) * icon.scaleX;
    const int top = y + icon.points[0][1], bottom = y + icon.points[3][1];
    const int lineTop = icon.align == 2 ? int(float(top + (bottom - top) / 2) - h * 0.5f) : top;
    return {int(span.left), lineTop, int(span.left + span.width + 0.999f), lineTop + int(h)};
}

bool Fixed(const kvfep::Project& p, const kvfep::Icon& icon) {
    if (!icon.text || !icon.draw.empty() || icon.textNumber >= p.texts.size()) return false;
    const std::u16string& t = p.texts[icon.textNumber];
    return t.find_first_not_of(u' ') != std::u16string::npos;
}

// The plates a button shows while the pad can reach it (its normal and highlighted groups).
std::vector<Box> Plates(const kvfep::Button& b) {
    std::vector<Box> out;
    for (int state = 0; state < 2; ++state)
        for (const kvfep::Icon& icon : b.groups[state])
            if (!icon.text)
                out.push_back({b.x + icon.points[0][0], b.y + icon.points[0][1], b.x + icon.points[3][0], b.y + icon.points[3][1]});
    return out;
}

struct Named {
    const char* name;
    std::function<kvfep::Project()> make;
    bool libraryDrawn; // the library draws it on its own display, else the game does
};
const std::vector<Named>& Projects() {
    static const std::vector<Named> projects = {
        {"main menu", [] { return kvfep::MainMenuProject(); }, true},
        {"card check", [] { return kvfep::CardProject(); }, false},
        {"in-game menus", [] { return kvfep::InGameMenuProject(); }, false},
        {"arena save and load", [] { return kvfep::ArenaSaveLoadProject(); }, false},
    };
    return projects;
}

TEST(PlateFit, EveryLabelLiesInsideItsPlateWithRoomAtBothEnds) {
    int labels = 0;
    for (const Named& n : Projects()) {
        const kvfep::Project p = n.make();
        for (const kvfep::Screen& s : p.screens)
            for (const kvfep::Button& b : s.buttons)
                for (int state = 0; state < 3; ++state)
                    for (const kvfep::Icon& label : b.groups[state]) {
                        if (!Fixed(p, label)) continue;
                        const Box text = TextBox(p, label, b.x, b.y);
                        for (const kvfep::Icon& plate : b.groups[state]) {
                            if (plate.text) continue;
                            const Box pl{b.x + plate.points[0][0], b.y + plate.points[0][1], b.x + plate.points[3][0],
                                         b.y + plate.points[3][1]};
                            if (!pl.Overlaps(text)) continue;
                            ++labels;
                            EXPECT_TRUE(text.left >= pl.left + kvfep::kPlateMargin && text.right <= pl.right - kvfep::kPlateMargin &&
                                        text.top >= pl.top && text.bottom <= pl.bottom)
                                << n.name << ", screen " << s.label << ": \"" << Narrow(p.texts[label.textNumber]) << "\" "
                                << Describe(text) << " on its plate " << Describe(pl);
                        }
                    }
    }
    EXPECT_GT(labels, 100);
}

TEST(PlateFit, NoTwoPlatesOfAScreenOverlapAndNoTextRunsOntoAnother) {
    for (const Named& n : Projects()) {
        const kvfep::Project p = n.make();
        for (const kvfep::Screen& s : p.screens) {
            std::vector<std::pair<size_t, Box>> plates;
            for (size_t i = 0; i < s.buttons.size(); ++i)
                for (const Box& b : Plates(s.buttons[i])) plates.push_back({i, b});
            for (size_t a = 0; a < plates.size(); ++a)
                for (size_t b = a + 1; b < plates.size(); ++b)
                    if (plates[a].first != plates[b].first) {
                        EXPECT_FALSE(plates[a].second.Overlaps(plates[b].second))
                            << n.name << ", screen " << s.label << ": buttons " << plates[a].first << " and "
                            << plates[b].first << " at " << Describe(plates[a].second) << " and " << Describe(plates[b].second);
                    }
            // The screen's own texts, and the buttons' labels against other buttons' plates.
            auto check = [&](const kvfep::Icon& icon, int x, int y, size_t own) {
                if (!Fixed(p, icon)) return;
                const Box text = TextBox(p, icon, x, y);
                for (const auto& [i, plate] : plates) {
                    if (i == own) continue;
                    EXPECT_FALSE(text.Overlaps(plate)) << n.name << ", screen " << s.label << ": \""
                                                       << Narrow(p.texts[icon.textNumber]) << "\" " << Describe(text)
                                                       << " runs onto button " << i << "'s plate " << Describe(plate);
                }
            };
            for (const kvfep::Icon& icon : s.icons) check(icon, 0, 0, size_t(-1));
            for (size_t i = 0; i < s.buttons.size(); ++i)
                for (int state = 0; state < 2; ++state)
                    for (const kvfep::Icon& icon : s.buttons[i].groups[state]) check(icon, s.buttons[i].x, s.buttons[i].y, i);
        }
    }
}

// The library starts the notice at half the screen's height, centred by its width. Over the main
// menu, which the library draws itself under the notice, the markup the writer puts before it
// moves it down, clear of every plate, and measures as nothing; over a project the game draws the
// library shows it alone, where the game's screen shows it (lines 32 to 480 of the 512).
TEST(PlateFit, TheControllerNoticeLiesClearOfEveryPlateOnTheVisibleScreen) {
    for (const Named& n : Projects()) {
        SCOPED_TRACE(n.name);
        const kvfep::Project p = n.make();
        const std::u16string& notice = p.texts.back();
        const std::u16string words = kvfep::UnplacedNotice(notice);
        ASSERT_EQ(words, u"PLEASE CONNECT A CONTROLLER");
        const float width = kvfep::LibraryTextWidth(MenuFont(), notice, 1.0f);
        EXPECT_FLOAT_EQ(width, kvfep::LibraryTextWidth(MenuFont(), words, 1.0f));
        int down = 0;
        for (size_t i = 0; i + 1 < notice.size() && notice[i] == 0xE60A; i += 2) down += int8_t(notice[i + 1] & 0xFF);
        const Box text{int((640 - width) * 0.5f), 256 + down, int((640 + width) * 0.5f) + 1, 256 + down + MenuFont().lineHeight};
        EXPECT_GE(text.top, n.libraryDrawn ? 0 : 32);
        EXPECT_LE(text.bottom, n.libraryDrawn ? 512 : 480);
        if (!n.libraryDrawn) continue;
        EXPECT_EQ(text.top % 2, 0) << "started on an odd line, the glyphs lose their last row";
        for (const kvfep::Screen& s : p.screens)
            for (const kvfep::Button& b : s.buttons)
                for (const Box& plate : Plates(b))
                    EXPECT_FALSE(text.Overlaps(plate)) << "screen " << s.label << ": the notice " << Describe(text)
                                                       << " on a plate " << Describe(plate);
    }
}

} // namespace
