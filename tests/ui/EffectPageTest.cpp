// The effect page with its echo and reverb sub-pages: stored and shown delays, the selectors, the routing of
// the shared graph's reports, the sign switches, Easy Mode, and that showing and switching write nothing.
#include "PageTestKit.h"
#include "support/TestSession.h"
#include "UiTestMain.h"

#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/CFStatic.h"
#include "controls/DialogUnits.h"
#include "controls/FontStatic.h"
#include "controls/MessageEvent.h"
#include "controls/NumEdit.h"
#include "dsp/FilterBank.h"
#include "model/Model.h"
#include "model/Sections.h"
#include "pages/EQDlg.h"
#include "pages/Echo_Dlg.h"
#include "pages/Effect_Dlg.h"
#include "pages/Rev_Dlg.h"
#include "pages/StripRow.h"

#include <cstring>
#include <memory>

using namespace kel;
using E = CEcho_Dlg;
using R = CRev_Dlg;
using F = CEffect_Dlg;
namespace fx = kel::effect;

// Exercises the effect page. Its three selectors bind one echo sub-page to Echo A or Echo B, or
// show a reverb sub-page for the reverb record, with one graph shared between them. Tests click
// selectors and sub-page buttons and send slider and graph messages straight to a page. They then
// compare raw bytes of the bound record in TheModel().image, the sub-pages' controls and the graph
// channel. Comparing image against shadow shows whether showing or switching wrote anything.
// Registering CBoundPage* as a metatype lets it be held in a QVariant.
Q_DECLARE_METATYPE(CBoundPage*)

class EffectPageTest : public uitest::PageTestBase<CEffect_Dlg> {
    Q_OBJECT

  private:
    // Clicks a button on the given sub-page rather than on the effect page itself.
    void Click(CBoundPage& page, int id) { page.Button(id)->click(); }
    // Index of the strip marked red on the sub-page, or -1 when none is.
    int RedStrip(CBoundPage& page) { return uitest::RedStrip(*page.Strips()); }
    // Moves the thumb, then sends MSG_SLIDER_MOVED straight to the sub-page, as a finished drag
    // would.
    void MoveSlider(CBoundPage& page, int id, int position) {
        page.Slider(id)->SetPos(position);
        SendMessageTo(&page, MSG_SLIDER_MOVED, id, position);
    }
    // On-state of the selectors in the order Echo A, Echo B, Reverb, so {0, 1, 0} means Echo B is
    // selected.
    std::vector<int> Selectors() {
        std::vector<int> on;
        for (int id : {F::IDC_ECHO_A, F::IDC_ECHO_B, F::IDC_REVERB}) {
            on.push_back(Page().Button(id)->IsOn() ? 1 : 0);
        }
        return on;
    }

  private Q_SLOTS:
    void initTestCase() { InstallFilterBank(TheModel()); }
    // A new page per test, so no selection or marked strip carries over.
    void init() { BuildPage({785, 359}, false); }
    void cleanup() { m_page.reset(); }

    void delaysStoredAndShown_data();
    void delaysStoredAndShown();
    void echoBRebindsAndClearsTheHighlight();
    void selectingTheSelectedEffectDoesNothing();
    void graphReportsReachTheSubPageOwningTheBand();
    void signClickChangesItsByteOnly_data();
    void signClickChangesItsByteOnly();
    void signsShownAfterAProgramArrives();
    void programWhileReverbShownRefreshesTheReverbOnly();
    void showingAndSwitchingWriteNothing();
    void easyModeGreysTheExpertControls();
};

// Each row moves a slider and checks the 16-bit value stored and the text shown. The echo delay
// stores 20 and shows 2 ms per step, so 250 gives 5000 and 500ms. The reverb time stores 500 and
// shows 50 ms per step, so 100 gives 50000 and 5000ms. The right delays store the position and
// show it less 50 as a percentage, so 0 gives -50%.
void EffectPageTest::delaysStoredAndShown_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored"); // the 16-bit field the slider's position was stored into
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("shown");
    QTest::newRow("echo delay at its end") << 4 << int(E::IDC_DELAY_SLIDER) << 250 << 5000 << 52 << "500ms";
    QTest::newRow("echo pre-delay at its end")
        << 5 << int(E::IDC_PRE_DELAY_SLIDER) << 150 << 1500 << 48 << "150ms";
    QTest::newRow("echo right delay low end")
        << 4 << int(E::IDC_RIGHT_DELAY_SLIDER) << 0 << 0 << 54 << "-50%";
    QTest::newRow("echo right delay high end")
        << 4 << int(E::IDC_RIGHT_DELAY_SLIDER) << 100 << 100 << 54 << "50%";
    QTest::newRow("echo right pre-delay")
        << 5 << int(E::IDC_RIGHT_PRE_DELAY_SLIDER) << 50 << 50 << 50 << "50%";
    QTest::newRow("reverb time at its end") << 6 << int(R::IDC_TIME_SLIDER) << 100 << 50000 << 50 << "5000ms";
    QTest::newRow("reverb pre-delay at its end")
        << 6 << int(R::IDC_PRE_DELAY_SLIDER) << 100 << 2000 << 48 << "200ms";
}

void EffectPageTest::delaysStoredAndShown() {
    QFETCH(int, effect);
    QFETCH(int, slider);
    QFETCH(int, value);
    QFETCH(int, stored);
    QFETCH(int, offset);
    QFETCH(QString, shown);
    // Effect 4 selects Echo A, 5 Echo B and any other value the reverb; both echoes share the one
    // echo sub-page.
    Click(Page(), effect == 4 ? F::IDC_ECHO_A : effect == 5 ? F::IDC_ECHO_B : F::IDC_REVERB);
    CBoundPage& sub = effect == 6 ? static_cast<CBoundPage&>(Page().Reverb()) : Page().Echo();
    ProgramImage& img = TheModel().image;
    // Points at the first byte of the record the selected effect is bound to, so row offsets are
    // within that block.
    u8* record = effect == 6 ? reinterpret_cast<u8*>(&img.reverb)
                             : reinterpret_cast<u8*>(effect == 4 ? &img.echoA : &img.echoB);
    MoveSlider(sub, slider, value);
    // The stored field is read low byte first.
    QCOMPARE(record[offset] | (record[offset + 1] << 8), stored);
    // Relies on every value display lying as far from its slider as the pre-delay pair does, also
    // on the reverb sub-page, whose ids are computed here with the echo's constants.
    QCOMPARE(sub.Text(slider - E::IDC_PRE_DELAY_SLIDER + E::IDC_PRE_DELAY_VALUE), shown);
}

void EffectPageTest::echoBRebindsAndClearsTheHighlight() {
    ProgramImage& img = TheModel().image;
    img.echoB.wet = 77;
    img.echoB.eq[2].gain = 150;
    // Marks strip 3 while Echo A is bound, so the switch must clear the mark.
    SendMessageTo(&Page().Echo(), MSG_STRIP_BAND_EDITED, 0, 3);
    QCOMPARE(RedStrip(Page().Echo()), 3);

    Click(Page(), F::IDC_ECHO_B);
    QCOMPARE(TheModel().settings.view.effect, int(EQ_ECHO_B));
    QCOMPARE(RedStrip(Page().Echo()), -1);
    QCOMPARE(Selectors(), (std::vector<int>{0, 1, 0}));
    // Echo B's wet of 77 and band 3 gain of 150 were set before the switch, so seeing them proves
    // the sub-page reloaded from the Echo B record.
    QCOMPARE(Page().Echo().Slider(fx::IDC_WET_SLIDER)->GetPos(), 77);
    QCOMPARE(Page().Echo().Strips()->Strip(2).GainEdit().GetPos(), 150);
    QCOMPARE(Page().Graph()->Channel(), int(EQ_ECHO_B));
    QVERIFY(Page().Echo().isVisible() && !Page().Reverb().isVisible());
    // Edits now go to Echo B.
    MoveSlider(Page().Echo(), E::IDC_REPEAT_SLIDER, 45);
    // The repeat lands in Echo B, while Echo A's stays 0.
    QCOMPARE(int(img.echoB.repeat), 45);
    QCOMPARE(int(img.echoA.repeat), 0);
}

void EffectPageTest::selectingTheSelectedEffectDoesNothing() {
    SendMessageTo(&Page().Echo(), MSG_STRIP_BAND_EDITED, 0, 5);
    TheModel().image.echoA.wet = 12; // a refresh would show it
    // Clicking the selected Echo A again neither reloads nor clears: the mark stays at strip 5 and
    // the wet slider keeps 0 instead of the 12 now in the record.
    Click(Page(), F::IDC_ECHO_A);
    QCOMPARE(RedStrip(Page().Echo()), 5);
    QCOMPARE(Page().Echo().Slider(fx::IDC_WET_SLIDER)->GetPos(), 0);
    QCOMPARE(Selectors(), (std::vector<int>{1, 0, 0}));
}

void EffectPageTest::graphReportsReachTheSubPageOwningTheBand() {
    ProgramImage& img = TheModel().image;
    img.echoB.lpf.freq = 250;
    img.reverb.lpf.freq = 100;
    Click(Page(), F::IDC_ECHO_B);
    const int echoLpf = Page().Echo().Slider(fx::IDC_LPF_SLIDER)->GetPos();
    QCOMPARE(echoLpf, 250);
    // Changed after it was shown, so only a reload from the record can display 260.
    img.echoB.lpf.freq = 260;

    // A reverb report never reaches the echo sub-page.
    QCoreApplication::postEvent(&Page(), new CMessageEvent(MSG_GRAPH_BAND_EDITED, EQ_REVERB, 8));
    // Deliver dispatches the posted reports before the checks.
    Deliver();
    // Still 250: the reverb report did not reload the echo's low-pass.
    QCOMPARE(Page().Echo().Slider(fx::IDC_LPF_SLIDER)->GetPos(), 250);
    QCOMPARE(Page().Reverb().Slider(fx::IDC_LPF_SLIDER)->GetPos(), 100);
    // Echo B's low-pass (index 8) sets the echo's edit and slider from the Echo B record.
    QCoreApplication::postEvent(&Page(), new CMessageEvent(MSG_GRAPH_BAND_EDITED, EQ_ECHO_B, 8));
    Deliver();
    QCOMPARE(Page().Echo().Slider(fx::IDC_LPF_SLIDER)->GetPos(), 260);
    QCOMPARE(Page().Echo().NumEdit(fx::IDC_LPF_EDIT)->GetPos(), 260);
    // A band: its strip is marked; another channel is ignored.
    QCoreApplication::postEvent(&Page(), new CMessageEvent(MSG_GRAPH_BAND_EDITED, EQ_ECHO_B, 6));
    QCoreApplication::postEvent(&Page(), new CMessageEvent(MSG_GRAPH_BAND_EDITED, EQ_MUSIC_L, 2));
    Deliver();
    // The Echo B band report marks echo strip 6, the Music Left report changes no strip, and the
    // reverb stays unmarked.
    QCOMPARE(RedStrip(Page().Echo()), 6);
    QCOMPARE(RedStrip(Page().Reverb()), -1);
}

// Offsets are into the whole image; each block keeps its wet sign at byte 37 and its dry sign at
// byte 39.
void EffectPageTest::signClickChangesItsByteOnly_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("offset");
    QTest::newRow("echo A wet") << 4 << int(fx::IDC_WET_SIGN) << int(offsetof(ProgramImage, echoA) + 37);
    QTest::newRow("echo B dry") << 5 << int(fx::IDC_DRY_SIGN) << int(offsetof(ProgramImage, echoB) + 39);
    QTest::newRow("reverb wet") << 6 << int(fx::IDC_WET_SIGN) << int(offsetof(ProgramImage, reverb) + 37);
}

void EffectPageTest::signClickChangesItsByteOnly() {
    QFETCH(int, effect);
    QFETCH(int, button);
    QFETCH(int, offset);
    Click(Page(), effect == 4 ? F::IDC_ECHO_A : effect == 5 ? F::IDC_ECHO_B : F::IDC_REVERB);
    CBoundPage& sub = effect == 6 ? static_cast<CBoundPage&>(Page().Reverb()) : Page().Echo();
    const ProgramImage before = TheModel().image;
    Click(sub, button);
    const auto* was = reinterpret_cast<const u8*>(&before);
    const auto* now = reinterpret_cast<const u8*>(&TheModel().image);
    // Every byte of the image is compared: only the sign byte may change, flipping between 0 and 1
    // as 1 minus its old value.
    for (int i = 0; i < int(sizeof(ProgramImage)); ++i) {
        QCOMPARE(int(now[i]), i == offset ? 1 - was[i] : int(was[i]));
    }
    QVERIFY(sub.Button(button)->IsOn());
    Click(sub, button);
    // now points into the live image, so it sees the second click restore the old byte.
    QCOMPARE(int(now[offset]), int(was[offset]));
    QVERIFY(!sub.Button(button)->IsOn());
}

void EffectPageTest::signsShownAfterAProgramArrives() {
    Click(Page(), F::IDC_REVERB);
    ReverbBlock& r = TheModel().image.reverb;
    r.wetSign = 1;
    r.drySign = 0;
    Page().Refresh();
    QVERIFY(Page().Reverb().Button(fx::IDC_WET_SIGN)->IsOn());  // the minus sign
    QVERIFY(!Page().Reverb().Button(fx::IDC_DRY_SIGN)->IsOn()); // the plus sign
    // A reverb time that is no multiple of 500 shows the step below.
    r.time = 1250;
    Page().Refresh();
    // 1250 over 500 per step truncates to position 2, shown as 2 × 50 ms = 100ms.
    QCOMPARE(Page().Reverb().Slider(R::IDC_TIME_SLIDER)->GetPos(), 2);
    QCOMPARE(Page().Reverb().Text(R::IDC_TIME_VALUE), QStringLiteral("100ms"));
    // And an echo delay of 4999 the step below too, with its record kept until the slider moves.
    Click(Page(), F::IDC_ECHO_A);
    TheModel().image.echoA.delay = 4999;
    Page().Refresh();
    // 4999 over 20 per step truncates to 249, shown as 249 × 2 ms = 498ms.
    QCOMPARE(Page().Echo().Slider(E::IDC_DELAY_SLIDER)->GetPos(), 249);
    QCOMPARE(Page().Echo().Text(E::IDC_DELAY_VALUE), QStringLiteral("498ms"));
    QCOMPARE(int(TheModel().image.echoA.delay.get()), 4999);
}

void EffectPageTest::programWhileReverbShownRefreshesTheReverbOnly() {
    Click(Page(), F::IDC_REVERB);
    QVERIFY(Page().Reverb().isVisible() && !Page().Echo().isVisible());
    QCOMPARE(Selectors(), (std::vector<int>{0, 0, 1}));
    ProgramImage& img = TheModel().image;
    img.reverb.wet = 55;
    img.echoA.wet = 66;
    Page().Refresh(); // as after a program arrived
    QCOMPARE(Page().Reverb().Slider(fx::IDC_WET_SLIDER)->GetPos(), 55);
    // The hidden echo sub-page was not refreshed, so its wet slider still shows 0 until Echo A is
    // selected.
    QCOMPARE(Page().Echo().Slider(fx::IDC_WET_SLIDER)->GetPos(), 0);
    Click(Page(), F::IDC_ECHO_A);
    QCOMPARE(Page().Echo().Slider(fx::IDC_WET_SLIDER)->GetPos(), 66);
}

void EffectPageTest::showingAndSwitchingWriteNothing() {
    Model& m = TheModel();
    m.image.echoA.delay = 4999; // shown as 249 × 20: kept as it is
    m.image.reverb.time = 1250;
    m.image.echoB.wetSign = 1;
    m.image.echoB.rightDelay = 300; // damaged: shown at the end of the range
    // Committing first makes the shadow the reference: any write while selectors switch and pages
    // refresh would make the image differ from it.
    CommitShadow(TheModel(), false);
    // Visits each selector, some more than once, refreshing after every switch.
    for (int id : {F::IDC_ECHO_B, F::IDC_REVERB, F::IDC_ECHO_A, F::IDC_REVERB, F::IDC_ECHO_B}) {
        Click(Page(), id);
        Page().Refresh();
    }
    QVERIFY(std::memcmp(&m.image, &m.shadow, sizeof(ProgramImage)) == 0);
}

void EffectPageTest::easyModeGreysTheExpertControls() {
    // Mode 0 is Easy Mode; ApplyMode must follow the setting for the sub-pages to grey their
    // controls.
    TheModel().settings.operatingMode = 0;
    Page().ApplyMode();
    CEcho_Dlg& echo = Page().Echo();
    CRev_Dlg& rev = Page().Reverb();
    // Echo sliders that Easy Mode greys: dry, pre-delay and both right-channel sliders.
    for (int id : {int(fx::IDC_DRY_SLIDER), int(E::IDC_PRE_DELAY_SLIDER), int(E::IDC_RIGHT_PRE_DELAY_SLIDER),
                   int(E::IDC_RIGHT_DELAY_SLIDER)}) {
        QVERIFY2(!echo.Slider(id)->IsSliderEnabled(), qPrintable(QString::number(id)));
    }
    // The basic echo sliders stay usable in Easy Mode.
    for (int id : {int(fx::IDC_WET_SLIDER), int(E::IDC_DELAY_SLIDER), int(E::IDC_REPEAT_SLIDER),
                   int(fx::IDC_HPF_SLIDER)}) {
        QVERIFY2(echo.Slider(id)->IsSliderEnabled(), qPrintable(QString::number(id)));
    }
    QVERIFY(!echo.Control(E::IDC_RIGHT_DELAY_VALUE)->isEnabled());
    // On the reverb the dry slider and its value grey, while wet and pre-delay stay enabled.
    QVERIFY(!rev.Slider(fx::IDC_DRY_SLIDER)->IsSliderEnabled() &&
            !rev.Control(fx::IDC_DRY_VALUE)->isEnabled());
    QVERIFY(rev.Slider(fx::IDC_WET_SLIDER)->IsSliderEnabled() &&
            rev.Slider(R::IDC_PRE_DELAY_SLIDER)->IsSliderEnabled());
    // Languages reach both sub-pages.
    TheModel().settings.languageFlag = 1;
    // One ApplyLanguage on the effect page reaches the selectors and both sub-pages.
    Page().ApplyLanguage();
    QCOMPARE(Page().Text(F::IDC_REVERB), QStringLiteral("混响"));
    QCOMPARE(echo.Text(E::IDC_RIGHT_DELAY_TITLE), QStringLiteral("右通道延时"));
    // This label is expected with the same text in Chinese.
    QCOMPARE(rev.Text(fx::IDC_EQ_PASS), QStringLiteral("EQ pass"));
    TheModel().settings.languageFlag = 0;
    Page().ApplyLanguage();
    QCOMPARE(rev.Text(R::IDC_TIME_TITLE), QStringLiteral("Reverb Time"));
    QCOMPARE(echo.Text(fx::IDC_HPF_TITLE), QStringLiteral("Echo HPF"));
}

KEL_QTEST_MAIN(EffectPageTest)
#include "EffectPageTest.moc"
