// Screens and buttons at run time: a scripted pad moves the highlight, follows command lists to
// other screens and back, fades, and sends the game its commands; draw-command replies change
// buttons and text icons; what is drawn is checked against the project's own figures.
#include "FelibFixture.h"

namespace {

using namespace fetest;

// Drives the front end as a game would: a pad mask goes into HandleUserInput, DrawScene runs a
// frame, and the tests read back return codes, the messages logged by Handler() and the shapes in
// DrawLog(). Handler().answers supplies the game's replies, keyed by message and argument. A
// screen request waits in the project until a later HandleUserInput takes it, which is why many
// tests make an extra call with 0.
class Screens : public FelibTest {
protected:
    // The project has to be written before Open() reads it, and pr is fetched after that. The test
    // that reopens fe with another project leaves pr alone.
    void SetUp() override {
        FelibTest::SetUp();
        WriteProject(MenuFixture());
        Open();
        pr = Project();
    }
    CfeScreen* Current() { return pr->GetCurrentScreen(); }
    int Highlighted() { return Current()->IndexOf(Current()->GetCurrentButton()); }
    std::string Label() { return std::string(fe->GetScreenLabel(), 4); }
    std::vector<Message> Sent(unsigned short message) {
        std::vector<Message> out;
        for (const auto& m : Handler().log)
            if (m.message == message) out.push_back(m);
        return out;
    }
    CfeProject* pr = nullptr;
};

TEST_F(Screens, PadMovesTheHighlightAndSelectTalksToTheGame) {
    const unsigned DOWN = FE_PAD_DOWN, UP = FE_PAD_UP, SELECT = FE_PAD_SELECT;
    // Steps build on each other. The three buttons form a ring, so the third DOWN comes back to 0
    // and UP from 0 reaches 2. The result is 1 for a move, 2 for this select and 0 for no input.
    struct Step {
        unsigned pad;
        int result, highlighted;
    } script[] = {{DOWN, 1, 1}, {DOWN, 1, 2}, {DOWN, 1, 0}, {UP, 1, 2}, {UP, 1, 1}, {UP, 1, 0}, {0, 0, 0}, {SELECT, 2, 0}};
    for (const auto& s : script) {
        EXPECT_EQ(fe->HandleUserInput(s.pad), s.result);
        EXPECT_EQ(Highlighted(), s.highlighted);
        EXPECT_EQ(Current()->GetButton(static_cast<unsigned>(s.highlighted))->GetState(), FE_BUTTON_HIGHLIGHTED);
    }
    EXPECT_EQ(Sent(FECM_SEND_MESSAGE), (std::vector<Message>{{131, 1, false}}));
    // Up is tested before down, select before cancel; select and cancel together run select only.
    EXPECT_EQ(fe->HandleUserInput(UP | DOWN), 1);
    // From button 0, up leads to 2 and down to 1, so the index tells which was taken.
    EXPECT_EQ(Highlighted(), 2);
    EXPECT_EQ(fe->HandleUserInput(SELECT | FE_PAD_CANCEL), 0) << "button 2 fades out: no command of 130/131";
}

TEST_F(Screens, ScreenChangesWaitForTheNextInputAndCancelGoesBack) {
    fe->HandleUserInput(FE_PAD_DOWN);
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_SELECT), 2); // 130 to screen 1, button 1
    // Select has only filed the request: MAIN stays current until the next call, which switches to
    // OPTS and leaves MAIN on the stack.
    EXPECT_EQ(Label(), "MAIN");
    EXPECT_EQ(pr->RequestedScreen(), 1);
    EXPECT_EQ(fe->HandleUserInput(0), 0);
    EXPECT_EQ(Label(), "OPTS");
    EXPECT_EQ(Highlighted(), 1) << "the high byte picks the button";
    EXPECT_EQ(pr->GetStackDepth(), 1u);
    // Cancel with an empty cancel list pops the stack; the change lands at the next call.
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_CANCEL), 3);
    EXPECT_EQ(Label(), "OPTS");
    fe->HandleUserInput(0);
    EXPECT_EQ(Label(), "MAIN");
    EXPECT_EQ(pr->GetStackDepth(), 0u);
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_CANCEL), 0) << "nothing left to pop";
}

TEST_F(Screens, RequestsOneSlotLaterWins) {
    // The low byte is the screen and the high byte the button: 0x0102 asks for screen 2, button 1,
    // and replaces the earlier request for screen 1.
    pr->RequestScreenChange(0x0001, true);
    pr->RequestScreenChange(0x0102, true);
    pr->RequestButtonChange(0);
    EXPECT_EQ(pr->RequestedScreen(), 2);
    EXPECT_EQ(pr->RequestedButton(), 1) << "a button request waits behind a screen request";
    pr->RequestScreenChange(0xFF01, true);
    fe->HandleUserInput(0);
    EXPECT_EQ(Label(), "OPTS");
    EXPECT_EQ(Highlighted(), 0) << "0xFF keeps the screen's highlight";
    pr->RequestScreenChange(0x0009, true); // no such screen
    fe->HandleUserInput(0);
    EXPECT_EQ(Label(), "OPTS");
    // 0xFF means that no request is waiting: the one for screen 9 is used up, not retried.
    EXPECT_EQ(pr->RequestedScreen(), 0xFF);
}

TEST_F(Screens, FadeOutRefusesInputAndClampsAt128) {
    fe->HandleUserInput(FE_PAD_UP); // button 2: fade out
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_SELECT), 0);
    EXPECT_TRUE(pr->IsExiting());
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_DOWN), -1);
    std::vector<int> values;
    // The fade grows by 2 a draw, so draw i leaves 2 * (i + 1): 126 at index 62 and the full 128
    // at 63. The remaining draws run past the end of the fade.
    for (int i = 0; i < 70; ++i) {
        DrawLog().clear();
        fe->DrawScene();
        values.push_back(Current()->GetFadeValue());
        EXPECT_TRUE(DrawLog().empty()) << "an exiting screen draws only its background (none here)";
    }
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[62], 126);
    EXPECT_EQ(values[63], 128);
    EXPECT_FALSE(Current()->IsFading());
    // Fading in: 128 down to 0 by the step; the background skipped at 128.
    Current()->SetFade(true, 50);
    // With a step of 50 the third value would be -22, so it is held at 0.
    const int in[] = {78, 28, 0};
    for (int v : in) {
        Current()->StepFade();
        EXPECT_EQ(Current()->GetFadeValue(), v);
    }
}

TEST_F(Screens, WhileFadingSelectDoesNothingAndScreenRequestsWait) {
    Current()->SetFade(true, 64);
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_SELECT), 0);
    EXPECT_TRUE(Sent(FECM_SEND_MESSAGE).empty());
    pr->RequestScreenChange(1, false);
    // The request is kept, not dropped: made once, it takes effect at the first call after the
    // fade. Steps of 64 bring 128 to 0 in two, and a third is run before that call.
    fe->HandleUserInput(0);
    EXPECT_EQ(Label(), "MAIN");
    Current()->StepFade();
    Current()->StepFade();
    Current()->StepFade();
    fe->HandleUserInput(0);
    EXPECT_EQ(Label(), "OPTS");
}

TEST_F(Screens, StateRepliesFollowTheTable) {
    CfeButton* b1 = Current()->GetButton(1); // its draw list asks state 5
    // Replies 0, 1 and 2 become the state themselves; 4 turns a 2 into 0 and leaves a 0 as it is.
    struct Case {
        u8 before;
        u8 reply;
        u8 after;
    } cases[] = {{0, 4, 0}, {2, 4, 0}, {2, 2, 2}, {0, 1, 1}, {1, 0, 0}, {0, 2, 2}};
    for (const auto& c : cases) {
        Handler().answers[{130, 5}] = [c](unsigned short* b) { ReplyState(b, c.reply); };
        b1->SetState(c.before);
        b1->RunDrawCommands();
        EXPECT_EQ(b1->GetState(), c.after) << int(c.before) << " with reply " << int(c.reply);
    }
    // A handler that leaves word 0 alone changes nothing.
    Handler().answers.clear();
    b1->SetState(1);
    b1->RunDrawCommands();
    EXPECT_EQ(b1->GetState(), 1);
}

TEST_F(Screens, DisablingTheHighlightedButtonMovesOrResets) {
    // Button 1 (not the default) highlighted and disabled: the screen returns to its default.
    fe->HandleUserInput(FE_PAD_DOWN);
    Handler().answers[{130, 5}] = [](unsigned short* b) { ReplyState(b, 2); };
    Current()->GetButton(1)->RunDrawCommands();
    EXPECT_EQ(Highlighted(), 0);
    EXPECT_EQ(Current()->GetButton(1)->GetState(), FE_BUTTON_NORMAL);
    // Now as the default: the highlight moves along its down list and it stays disabled.
    Current()->m_iDefaultButton = 1;
    // Default and highlight must both be on button 1 before the commands run, since together they
    // decide whether the screen resets or the highlight moves on. The handler set above still
    // answers 2.
    Current()->SetCurrentButton(Current()->GetButton(1));
    Current()->GetButton(1)->RunDrawCommands();
    EXPECT_EQ(Highlighted(), 2);
    EXPECT_EQ(Current()->GetButton(1)->GetState(), FE_BUTTON_DISABLED);
}

TEST_F(Screens, DisabledButtonsArePassedOverAndCyclesEnd) {
    Current()->GetButton(1)->SetState(FE_BUTTON_DISABLED);
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_DOWN), 1);
    EXPECT_EQ(Highlighted(), 2) << "1 is passed over to the button it points to";
    // Every other button disabled: the walk ends where it started, and still reports a move.
    Current()->GetButton(0)->SetState(FE_BUTTON_DISABLED);
    Current()->GetButton(1)->SetState(FE_BUTTON_DISABLED);
    // Down leads from 2 to 0, from 0 to 1 and from 1 back to 2. The walk has to notice its
    // starting button, or it would circle for ever.
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_DOWN), 1);
    EXPECT_EQ(Highlighted(), 2);
    // A directional list pointing past the screen's buttons is ignored.
    Current()->GetButton(2)->m_Directional[FE_DIR_DOWN] = {FE_CMD_BUTTON | (40u << 16)};
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_DOWN), 0);
}

TEST_F(Screens, DropBackResetsEveryScreenAndTellsTheGame) {
    fe->HandleUserInput(FE_PAD_DOWN);
    fe->HandleUserInput(FE_PAD_SELECT);
    fe->HandleUserInput(0); // now on OPTS with button 1, MAIN (button 1) on the stack
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_DROPBACK), 0);
    EXPECT_EQ(Highlighted(), 0);
    // MAIN is not current, yet its highlight goes back from 1 to 0 as well.
    EXPECT_EQ(pr->GetScreen(0)->GetCurrentButton(), pr->GetScreen(0)->GetButton(0));
    EXPECT_EQ(Sent(FECM_FALL_BACK), (std::vector<Message>{{132, 0, true}}));
    // MAIN cannot drop back.
    Handler().log.clear();
    fe->HandleUserInput(FE_PAD_CANCEL);
    // Cancel has only asked for MAIN. This call makes the change before it acts on its own pad
    // bits, so the drop-back is judged on MAIN.
    fe->HandleUserInput(FE_PAD_DROPBACK);
    EXPECT_TRUE(Sent(FECM_FALL_BACK).empty());
}

TEST_F(Screens, MovieScreensAskTheGame) {
    char movie[] = "movi";
    // SetScreen acts at once, unlike a request. Its second argument empties the stack and its
    // third pushes the screen being left, so the depth becomes 1.
    fe->SetScreen(movie, false, true, true);
    EXPECT_EQ(Label(), "MOVI");
    EXPECT_EQ(pr->GetStackDepth(), 1u);
    fe->DrawScene();
    EXPECT_EQ(Sent(FECM_MOVIE_PLAYING), (std::vector<Message>{{133, 4, true}}));
    // The game plays a movie (reply 1): no icons, no buttons.
    Handler().answers[{133, 4}] = [](unsigned short* b) { b[2] = 1; };
    DrawLog().clear();
    fe->DrawScene();
    EXPECT_TRUE(DrawLog().empty());
    Handler().answers.clear();
    DrawLog().clear();
    fe->DrawScene();
    EXPECT_EQ(DrawLog().size(), 1u + 1u + 1u) << "the movie picture, the icon and the button";
    Handler().log.clear();
    pr->RequestScreenChange(0, false);
    fe->HandleUserInput(0);
    EXPECT_EQ(Sent(FECM_MOVIE_PLAYING), (std::vector<Message>{{133, 666, false}}));
    EXPECT_EQ(Label(), "MAIN");
}

TEST_F(Screens, SetScreenWithAnUnknownLabelStillPushesAndClears) {
    char nope[] = "NOPE", opts[] = "OPTS";
    fe->SetScreen(nope, false, true, false);
    EXPECT_EQ(pr->GetStackDepth(), 1u);
    EXPECT_EQ(Label(), "MAIN");
    fe->SetScreen(opts, true, false, false);
    EXPECT_EQ(pr->GetStackDepth(), 0u);
    EXPECT_EQ(Label(), "OPTS");
    fe->DropBack(0);
    fe->DropBack(5);
    EXPECT_EQ(Label(), "OPTS");
}

TEST_F(Screens, ControllerRemovedShowsTheLastTextCentred) {
    // With the pad missing the call answers -1, as it does during an exit, and sets fadeShift to
    // 4; the next draw puts it back to 1.
    EXPECT_EQ(fe->HandleUserInput(FE_PAD_NOPAD), -1);
    EXPECT_TRUE(bPadRemoved);
    EXPECT_EQ(fadeShift, 4);
    DrawLog().clear();
    fe->DrawScene(); // the game owns the display: only the notice
    CQonFont* f = pr->GetFont(0);
    std::vector<Drawn> notice = DrawLog();
    ASSERT_EQ(notice.size(), 6u) << "NOTICE";
    float w = 0;
    f->GetDimensions(pr->GetTextString(2), &w, nullptr);
    const u8* n = f->Glyph(f->UnicodeCharLookup('N'));
    // The text's width is centred in 640, then the glyph's own offsets are added: byte 2 shifted
    // down by 3 for x, byte 3 for y.
    EXPECT_FLOAT_EQ(notice[0].sprite.x0, (640 - w) * 0.5f + (n[2] >> 3));
    EXPECT_FLOAT_EQ(notice[0].sprite.y, 256 + n[3]);
    EXPECT_EQ(notice[0].sprite.colour.r, 127);
    EXPECT_EQ(fadeShift, 1);
    EXPECT_EQ(fe->HandleUserInput(0), 0);
    EXPECT_FALSE(bPadRemoved);
}

TEST_F(Screens, ControllerRemovedWithoutTextsDrawsNoNotice) {
    DeleteFEInterface(fe);
    kvfep::Project p = MenuFixture();
    p.texts.clear();
    WriteProject(p);
    Open();
    // With no texts there is no last one to show, so the draw has to leave the notice out instead
    // of indexing an empty list.
    fe->HandleUserInput(FE_PAD_NOPAD);
    DrawLog().clear();
    fe->DrawScene();
    EXPECT_TRUE(DrawLog().empty());
}

TEST_F(Screens, IconsDrawFromTheirRecords) {
    DrawLog().clear();
    fe->DrawScene();
    const auto& log = DrawLog();
    // The 100 x 50 picture at (10, 10): colour halved, texels top-down for the game's routines.
    auto pic = std::find_if(log.begin(), log.end(), [](const Drawn& d) { return !d.poly && d.sprite.texID == 0; });
    ASSERT_NE(pic, log.end());
    EXPECT_FLOAT_EQ(pic->sprite.x0, 10);
    EXPECT_FLOAT_EQ(pic->sprite.x1, 110);
    EXPECT_FLOAT_EQ(pic->sprite.yy, 60);
    EXPECT_EQ(pic->sprite.colour.r, 64);
    EXPECT_FLOAT_EQ(pic->sprite.v0, 0);
    // v runs to the last texel row, 49, not to the height of 50.
    EXPECT_FLOAT_EQ(pic->sprite.v1, 49);
    EXPECT_EQ(pic->info.textID, 0u);
    EXPECT_EQ(pic->info.tbp, 0xFFFF) << "the game places its own textures";
    // The barely rotated picture: a polygon through its stored corners.
    auto poly = std::find_if(log.begin(), log.end(), [](const Drawn& d) { return d.poly; });
    ASSERT_NE(poly, log.end());
    EXPECT_FLOAT_EQ(poly->quad.yy, 310);
    EXPECT_FLOAT_EQ(poly->quad.v0, 19);
    // Draw order: ascending depth (the project's flag is clear).
    float lastZ = -1;
    // Polygons and sprites at z 0.45 are left out of the check. Equal depths pass; a step back
    // does not.
    for (const auto& d : log)
        if (!d.poly && d.sprite.z != 0.45f) {
            EXPECT_GE(d.sprite.z, lastZ);
            lastZ = d.sprite.z;
        }
}

TEST_F(Screens, TextIconsAlignAndTakeTheGamesReplies) {
    CfeScreen* s = Current();
    std::vector<CfeTextIcon*> texts;
    for (int i = 0; i < s->GetIconCount(); ++i)
        if (auto* t = dynamic_cast<CfeTextIcon*>(s->GetIcon(i))) texts.push_back(t);
    ASSERT_EQ(texts.size(), 3u);
    CQonFont* f = pr->GetFont(0);
    CRender* r = static_cast<CFrontend*>(fe)->GetRenderer();
    // Clears the log and draws one icon, so entry 0 is that icon's first glyph. The drawing stays
    // in the log for checks that follow.
    auto firstX = [&](CfeTextIcon* t) {
        DrawLog().clear();
        t->Draw(r);
        return DrawLog().empty() ? -1.0f : DrawLog()[0].sprite.x0;
    };
    const u8* z = f->Glyph(f->UnicodeCharLookup('Z'));
    const u8* o = f->Glyph(f->UnicodeCharLookup('O'));
    float wZero = 0, wOne = 0, h = 0;
    f->GetDimensions(pr->GetTextString(0), &wZero, &h);
    f->GetDimensions(pr->GetTextString(1), &wOne, nullptr);
    EXPECT_FLOAT_EQ(firstX(texts[0]), 100 + (z[2] >> 3));
    // Right and centre alignment cut the position to a whole pixel before the glyph's offset is
    // added, so int() wraps the position and not the sum.
    EXPECT_FLOAT_EQ(firstX(texts[1]), int(300 - wZero) + (z[2] >> 3));
    EXPECT_FLOAT_EQ(firstX(texts[2]), int((100 + 100) - wOne * 0.5f) + (o[2] >> 3));
    // Reads what firstX(texts[2]) has just drawn, so no other draw may come between.
    EXPECT_FLOAT_EQ(DrawLog()[0].sprite.y, int((200 + 20) - h * 0.5f) + o[3]);

    // Two string replies: the last wins; a position reply offsets the text.
    unsigned short* first = GuestString(u"ONE");
    unsigned short* second = GuestString(u"ZZ");
    Handler().answers[{128, 7}] = [&](unsigned short* b) { ReplyString(b, first); };
    Handler().answers[{129, 8}] = [&](unsigned short* b) {
        b[0] = FE_RETURN_POSITION;
        b[1] = 5;
        // Stored as 0xFFFD and read back as signed, this lifts the text from y 100 to 97.
        b[2] = static_cast<unsigned short>(-3);
    };
    DrawLog().clear();
    texts[0]->Draw(r);
    EXPECT_EQ(DrawLog().size(), 3u) << "ONE";
    // This answer is now a string, yet the text below still stands offset by 5 and -3: the icon
    // keeps the position reply of the previous draw.
    Handler().answers[{129, 8}] = [&](unsigned short* b) { ReplyString(b, second); };
    DrawLog().clear();
    texts[0]->Draw(r);
    ASSERT_EQ(DrawLog().size(), 2u) << "ZZ";
    EXPECT_FLOAT_EQ(DrawLog()[0].sprite.x0, 100 + 5 + (z[2] >> 3));
    EXPECT_FLOAT_EQ(DrawLog()[0].sprite.y, 100 - 3 + z[3]);

    // A shadow is drawn first, at the offset, in its colour.
    texts[0]->m_bShadow = true;
    texts[0]->m_iShadowOffset = 4;
    texts[0]->m_uShadowColour = 0x80102030;
    DrawLog().clear();
    texts[0]->Draw(r);
    // Two shadow glyphs come before the two of ZZ, so entries 0 and 2 are the same letter. Red is
    // the colour's low byte: 0x30 halved is 0x18.
    ASSERT_EQ(DrawLog().size(), 4u);
    EXPECT_FLOAT_EQ(DrawLog()[0].sprite.x0 - DrawLog()[2].sprite.x0, 4);
    EXPECT_EQ(DrawLog()[0].sprite.colour.r, 0x30 >> 1);
}

TEST_F(Screens, PositionRepliesMoveButtonIconsByTheDifference) {
    CfeButton* b = Current()->GetButton(1);
    // A command holds the message in its low 16 bits and the argument in the high ones, so this
    // asks 129 with 9.
    b->m_DrawCommands = {129u | (9u << 16)};
    // Words 2 and 4 hold the position here, where the text icon read words 1 and 2. Scales are in
    // 1/1024, so 2048 is 2.0 and 512 is 0.5. Byte 28 becomes the colour's top byte.
    Handler().answers[{129, 9}] = [](unsigned short* buf) {
        buf[0] = FE_RETURN_POSITION;
        buf[2] = 170;  // x
        buf[4] = 390;  // y
        buf[6] = 2048; // scale x 2.0
        buf[12] = 512; // scale y 0.5
        reinterpret_cast<unsigned char*>(buf)[28] = 77;
    };
    // The same reply twice must land in the same place: the position is a target, so the second
    // run finds no difference left to add.
    for (int i = 0; i < 2; ++i) {
        b->RunDrawCommands();
        CfeIcon* icon = b->m_Icons[0][0];
        EXPECT_EQ(icon->m_aPoints[0][0], 170);
        // The lower corner stays 20 below the reply's y in spite of the 0.5 scale, which is kept
        // in its own field.
        EXPECT_EQ(icon->m_aPoints[3][1], 390 + 20);
        EXPECT_FLOAT_EQ(icon->m_fScaleX, 2.0f);
        EXPECT_FLOAT_EQ(icon->m_fScaleY, 0.5f);
        EXPECT_EQ(icon->m_uColour, (77u << 24) | 0xFFFFFFu);
    }
}

} // namespace
