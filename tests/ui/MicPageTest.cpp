// The microphone page: every control stores into the microphone being edited, the 20-band row follows the
// graph, Easy Mode greys the exciter edits while their sliders still store, and the link copies Mic 1.
#include "PageTestKit.h"
#include "support/TestSession.h"
#include "UiTestMain.h"

#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/CFStatic.h"
#include "controls/DialogUnits.h"
#include "controls/Edit_Static.h"
#include "controls/FontStatic.h"
#include "controls/MessageEvent.h"
#include "controls/NumEdit.h"
#include "dsp/FilterBank.h"
#include "model/Model.h"
#include "model/Sections.h"
#include "pages/EQDlg.h"
#include "pages/Mic_Dlg.h"
#include "pages/StripRow.h"

#include <QComboBox>
#include <QSlider>

#include <cstring>
#include <memory>

using namespace kel;
using M = CMic_Dlg;

namespace {

// Returns the raw bytes of the Mic 1 record when which is 1 and of the Mic 2 record for any other
// value. The tests then read fields by byte offset, so every offset in the data tables below
// depends on the layout of the microphone record.
u8* Mic(int which) {
    ProgramImage& img = TheModel().image;
    return reinterpret_cast<u8*>(which == 1 ? &img.mic1 : &img.mic2);
}

// Reads one byte, or a little-endian 16-bit value from offset and offset + 1. For example, bytes
// 0x52, 0x00 at offset 10 give 82, the HPF value written by the "HPF" row.
int Stored(int which, int offset, bool word) {
    const u8* r = Mic(which);
    return word ? r[offset] | (r[offset + 1] << 8) : r[offset];
}

} // namespace

// Each test function gets a freshly built microphone page. The helpers reach the row of ten band
// strips and its scroller through the page, so the checks follow whatever channel the page is
// editing.
class MicPageTest : public uitest::PageTestBase<CMic_Dlg> {
    Q_OBJECT

  private:
    CEQDlg& Strip(int i) { return Page().Strips()->Strip(i); }
    QSlider& Scroller() { return *Page().Strips()->Scroller(); }
    void Scroll(int position) { uitest::Scroll(Scroller(), position); }
    // Delegates to the shared kit, which returns the index of the strip whose title is
    // highlighted, or -1 when none is.
    int RedStrip() { return uitest::RedStrip(*Page().Strips()); }

  private Q_SLOTS:
    // Runs once before all test functions, so the filters behind the graph and the strips exist
    // before any page is built.
    void initTestCase() { InstallFilterBank(TheModel()); }
    // Runs before every test function, so no test sees controls or a selection left by the
    // previous one.
    void init() { BuildPage({715, 359}, true); }
    void cleanup() { m_page.reset(); }

    void controlsStoreIntoTheSelectedMic_data();
    void controlsStoreIntoTheSelectedMic();
    void graphReportsMoveTheRowOrTheCrossovers_data();
    void graphReportsMoveTheRowOrTheCrossovers();
    void scrollerAtTheFirstBandKeepsTheHighlight();
    void micLevelTextsAtBothEnds_data();
    void micLevelTextsAtBothEnds();
    void easyModeGreysTheExciterEditsWhileTheSlidersStore();
    void linkEditsMic1AndCopiesItOntoMic2();
    void switchingMicsAndScrollingWriteNothing();
    void bothLanguages();
};

// The columns are the control id, whether it is a combo box, the value to set, the byte offset of
// its field in the microphone record, whether that field is a 16-bit word, and which microphone is
// selected first.
void MicPageTest::controlsStoreIntoTheSelectedMic_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<bool>("combo");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("word");
    QTest::addColumn<int>("mic");
    // Mic 2 selected: its own level, feedback, limiter (2..5) and gate (6..8), unlike the music page.
    QTest::newRow("level") << int(M::IDC_LEVEL_SLIDER) << false << 33 << 0 << false << 2;
    // Feedback is a combo box whose selection index is stored as the byte at offset 1.
    QTest::newRow("feedback") << int(M::IDC_FEEDBACK) << true << 4 << 1 << false << 2;
    QTest::newRow("limit level") << int(M::IDC_LIMIT_LEVEL_SLIDER) << false << 30 << 2 << false << 2;
    QTest::newRow("limit attack") << int(M::IDC_LIMIT_ATTACK_SLIDER) << false << 19 << 3 << false << 2;
    QTest::newRow("limit release") << int(M::IDC_LIMIT_RELEASE_SLIDER) << false << 7 << 4 << false << 2;
    QTest::newRow("ratio") << int(M::IDC_RATIO_SLIDER) << false << 40 << 5 << false << 2;
    QTest::newRow("gate threshold") << int(M::IDC_GATE_THRESHOLD_SLIDER) << false << 60 << 6 << false << 2;
    QTest::newRow("gate attack") << int(M::IDC_GATE_ATTACK_SLIDER) << false << 11 << 7 << false << 2;
    QTest::newRow("gate release") << int(M::IDC_GATE_RELEASE_SLIDER) << false << 5 << 8 << false << 2;
    // HPF and LPF are words at 10..11 and 14..15, which is why their slope bytes sit at 12 and 16.
    QTest::newRow("HPF") << int(M::IDC_HPF_SLIDER) << false << 82 << 10 << true << 2;
    QTest::newRow("HPF slope") << int(M::IDC_HPF_SLOPE) << true << 9 << 12 << false << 2;
    QTest::newRow("LPF") << int(M::IDC_LPF_SLIDER) << false << 204 << 14 << true << 2;
    QTest::newRow("LPF slope") << int(M::IDC_LPF_SLOPE) << true << 12 << 16 << false << 2;
    // The value 260 does not fit in a byte, so this row fails if the low exciter frequency is read
    // or stored as anything narrower than a word.
    QTest::newRow("low exciter") << int(M::IDC_LOW_FREQ_SLIDER) << false << 260 << 144 << true << 2;
    QTest::newRow("low harmonic") << int(M::IDC_LOW_HARMONIC) << true << 9 << 146 << false << 2;
    QTest::newRow("low timbre") << int(M::IDC_LOW_TIMBRE) << true << 3 << 147 << false << 2;
    QTest::newRow("high exciter") << int(M::IDC_HIGH_FREQ_SLIDER) << false << 340 << 148 << true << 2;
    QTest::newRow("high harmonic") << int(M::IDC_HIGH_HARMONIC) << true << 1 << 150 << false << 2;
    QTest::newRow("high timbre") << int(M::IDC_HIGH_TIMBRE) << true << 8 << 151 << false << 2;
    // These rows repeat two fields with Mic 1 selected. They prove the offsets land in mic1 and
    // leave mic2 untouched, and not only the other way round.
    QTest::newRow("Mic 1 limit level") << int(M::IDC_LIMIT_LEVEL_SLIDER) << false << 12 << 2 << false << 1;
    QTest::newRow("Mic 1 HPF") << int(M::IDC_HPF_SLIDER) << false << 100 << 10 << true << 1;
}

// The test selects the microphone and drives the control as a user would. It then checks that only
// the selected record changed, that a refresh writes nothing, and that the refresh shows the
// stored value again.
void MicPageTest::controlsStoreIntoTheSelectedMic() {
    QFETCH(int, control);
    QFETCH(bool, combo);
    QFETCH(int, value);
    QFETCH(int, offset);
    QFETCH(bool, word);
    QFETCH(int, mic);
    Click(mic == 2 ? M::IDC_MIC2 : M::IDC_MIC1);
    QCOMPARE(Page().EditedChannel(), mic == 2 ? int(EQ_MIC2) : int(EQ_MIC1));
    const int other = mic == 2 ? 1 : 2;
    const int otherBefore = Stored(other, offset, word);

    if (combo) {
        QComboBox& box = *Page().Combo(control);
        // In Qt, setCurrentIndex does not emit activated, because that signal is reserved for user
        // interaction. The page stores on activated, so the signal is emitted by hand with the
        // same index.
        box.setCurrentIndex(value);
        Q_EMIT box.activated(value);
    } else {
        // The slider is moved first and the page is then told through MSG_SLIDER_MOVING, the
        // message a drag sends. This checks that the value is stored while the slider is still
        // being dragged.
        Page().Slider(control)->SetPos(value);
        Message(MSG_SLIDER_MOVING, control, value);
    }
    QCOMPARE(Stored(mic, offset, word), value);
    QCOMPARE(Stored(other, offset, word), otherBefore);

    // Shown again from the record after a refresh; nothing written by it.
    const ProgramImage before = TheModel().image;
    Page().Refresh();
    // The whole program image is compared byte for byte. A refresh that wrote back any field, even
    // with an equal value elsewhere in the record, would change nothing here, but a write of a
    // different value would fail.
    QVERIFY(std::memcmp(&before, &TheModel().image, sizeof before) == 0);
    if (combo) {
        QCOMPARE(Page().Combo(control)->currentIndex(), value);
    } else {
        QCOMPARE(Page().Slider(control)->GetPos(), value);
    }
}

// The columns are the index the graph reports, the first band the row shows afterwards, the
// highlighted strip within the row (-1 for none), and the HPF and LPF slider positions afterwards.
void MicPageTest::graphReportsMoveTheRowOrTheCrossovers_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("first");    // first band shown afterwards
    QTest::addColumn<int>("red");      // highlighted strip afterwards
    QTest::addColumn<int>("hpfShown"); // HPF slider afterwards
    QTest::addColumn<int>("lpfShown");
    const int hpf = 0, lpf = 361; // the defaults
    // Band 19 is outside 0..9, so the row scrolls until it is the last strip: first = 19 - 9 = 10,
    // and the highlighted strip is 19 - 10 = 9.
    QTest::newRow("band 19 scrolls to 10..19") << 19 << 10 << 9 << hpf << lpf;
    // Band 4 is already visible in 0..9, so the row does not move and strip 4 is highlighted.
    QTest::newRow("band 4 stays") << 4 << 0 << 4 << hpf << lpf;
    // Index 20 names the high-pass, not a band. The row stays and no strip is highlighted. Only
    // the HPF controls reread the image (77), while the LPF keeps showing its default although the
    // image holds 300.
    QTest::newRow("index 20: high-pass") << 20 << 0 << -1 << 77 << lpf;
    QTest::newRow("index 21: low-pass") << 21 << 0 << -1 << hpf << 300;
    // Index 22 matches neither a band nor a crossover, so every control keeps its earlier value.
    QTest::newRow("index 22 ignored") << 22 << 0 << -1 << hpf << lpf;
}

void MicPageTest::graphReportsMoveTheRowOrTheCrossovers() {
    QFETCH(int, band);
    QFETCH(int, first);
    QFETCH(int, red);
    QFETCH(int, hpfShown);
    QFETCH(int, lpfShown);
    // Changed behind the page's back, as a graph drag changes them.
    MicBlock& mic = TheModel().image.mic1;
    // Both crossovers are changed before the report. The expected columns then show which of the
    // two the page reread: one, the other, or neither.
    mic.hpf.freq = 77;
    mic.lpf.freq = 300;
    Message(MSG_GRAPH_BAND_EDITED, EQ_MIC1, band);
    QCOMPARE(Scroller().value(), first);
    // The view settings record the visible band range, and the last band is always first + 9
    // because the row has ten strips.
    QCOMPARE(TheModel().settings.view.micFirstBand, first);
    QCOMPARE(TheModel().settings.view.micLastBand, first + 9);
    QCOMPARE(Strip(0).Index(), first);
    QCOMPARE(RedStrip(), red);
    QCOMPARE(Page().Slider(M::IDC_HPF_SLIDER)->GetPos(), hpfShown);
    QCOMPARE(Page().NumEdit(M::IDC_HPF_EDIT)->GetPos(), hpfShown);
    QCOMPARE(Page().Slider(M::IDC_LPF_SLIDER)->GetPos(), lpfShown);
    QCOMPARE(Page().NumEdit(M::IDC_LPF_EDIT)->GetPos(), lpfShown);
}

// Scrolling to 4 shows bands 4..13. A strip report for band 6 then highlights strip 6 - 4 = 2.
void MicPageTest::scrollerAtTheFirstBandKeepsTheHighlight() {
    Scroll(4);
    QCOMPARE(Strip(0).Index(), 4);
    Message(MSG_STRIP_BAND_EDITED, 0, 6);
    QCOMPARE(RedStrip(), 2);
    Scroll(4); // the position the row already has: nothing happens
    QCOMPARE(RedStrip(), 2);
    QCOMPARE(Strip(0).Index(), 4);
    // A real move to 10 clears the highlight, and the last strip shows band 10 + 9 = 19.
    Scroll(10);
    QCOMPARE(RedStrip(), -1);
    QCOMPARE(Strip(9).Index(), 19);
}

// Level 0 must read "-10.0dB" and level 20 must read "0.0dB".
void MicPageTest::micLevelTextsAtBothEnds_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << 0 << "-10.0dB";
    QTest::newRow("20") << 20 << "0.0dB";
}

// Only mic1 is written, so the test relies on Mic 1 being the channel shown after init.
void MicPageTest::micLevelTextsAtBothEnds() {
    QFETCH(int, level);
    QFETCH(QString, shown);
    TheModel().image.mic1.level = static_cast<u8>(level);
    Page().Refresh();
    QCOMPARE(Page().Text(M::IDC_LEVEL_VALUE), shown);
}

// Easy Mode is operatingMode 0, applied through ApplyMode. The four loops check, in order:
// controls greyed entirely, sliders whose slider part is disabled, sliders still enabled, and
// controls still enabled. Each failure message carries the control id.
void MicPageTest::easyModeGreysTheExciterEditsWhileTheSlidersStore() {
    TheModel().settings.operatingMode = 0;
    Page().ApplyMode();
    for (int id : {M::IDC_LOW_FREQ_EDIT, M::IDC_HIGH_FREQ_EDIT, M::IDC_LOW_TIMBRE, M::IDC_HIGH_TIMBRE,
                   M::IDC_SYNC, M::IDC_GATE_ATTACK_VALUE, M::IDC_LIMIT_LEVEL_VALUE, M::IDC_RATIO_VALUE}) {
        QVERIFY2(!Page().Control(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    for (int id : {M::IDC_GATE_ATTACK_SLIDER, M::IDC_GATE_RELEASE_SLIDER, M::IDC_LIMIT_LEVEL_SLIDER,
                   M::IDC_LIMIT_ATTACK_SLIDER, M::IDC_LIMIT_RELEASE_SLIDER, M::IDC_RATIO_SLIDER}) {
        QVERIFY2(!Page().Slider(id)->IsSliderEnabled(), qPrintable(QString::number(id)));
    }
    for (int id : {M::IDC_LOW_FREQ_SLIDER, M::IDC_HIGH_FREQ_SLIDER, M::IDC_LEVEL_SLIDER, M::IDC_HPF_SLIDER,
                   M::IDC_GATE_THRESHOLD_SLIDER}) {
        QVERIFY2(Page().Slider(id)->IsSliderEnabled(), qPrintable(QString::number(id)));
    }
    for (int id :
         {M::IDC_FEEDBACK, M::IDC_LOW_HARMONIC, M::IDC_HIGH_HARMONIC, M::IDC_EQ_BYPASS, M::IDC_MIC2}) {
        QVERIFY2(Page().Control(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    // The greyed edit still follows its slider, and the slider stores.
    Page().Slider(M::IDC_LOW_FREQ_SLIDER)->SetPos(150);
    Message(MSG_SLIDER_MOVED, M::IDC_LOW_FREQ_SLIDER, 150);
    QCOMPARE(Stored(1, 144, true), 150);
    QCOMPARE(Page().NumEdit(M::IDC_LOW_FREQ_EDIT)->GetPos(), 150);
    // The "Harmonic" labels are rewritten by ApplyMode in the current language.
    QCOMPARE(Page().Text(M::IDC_LOW_HARMONIC_LABEL), QStringLiteral("Harmonic"));
}

// Mic 2 is selected first, so turning the link on visibly switches the page to Mic 1. The values
// written straight into mic1 then show whether the page reread that record.
void MicPageTest::linkEditsMic1AndCopiesItOntoMic2() {
    Model& m = TheModel();
    Click(M::IDC_MIC2);
    m.image.mic1.level = 7;
    m.image.mic1.gate.threshold = 44;
    Click(M::IDC_SYNC); // on: Mic 1 is edited, the channel buttons are shut
    QCOMPARE(int(m.image.micSync), 1);
    QCOMPARE(Page().EditedChannel(), int(EQ_MIC1));
    QVERIFY(!Page().Button(M::IDC_MIC1)->isEnabled() && !Page().Button(M::IDC_MIC2)->isEnabled());
    // The level slider shows 7, the value written behind the page's back, so linking reread mic1
    // rather than keeping what was on screen.
    QCOMPARE(Page().Slider(M::IDC_LEVEL_SLIDER)->GetPos(), 7);

    Click(M::IDC_SYNC); // off: Mic 1 copied onto Mic 2 in the image and the shadow
    QCOMPARE(int(m.image.micSync), 0);
    // The copy is checked both in the image and in the shadow record.
    QVERIFY(std::memcmp(&m.image.mic1, &m.image.mic2, sizeof(MicBlock)) == 0);
    QVERIFY(std::memcmp(&m.image.mic1, &m.shadow.mic2, sizeof(MicBlock)) == 0);
    QVERIFY(Page().Button(M::IDC_MIC1)->isEnabled() && Page().Button(M::IDC_MIC2)->isEnabled());
    // After unlinking, Mic 1 is both enabled and the selected channel, and Mic 2 is enabled but
    // off.
    QVERIFY(Page().Button(M::IDC_MIC1)->IsOn() && !Page().Button(M::IDC_MIC2)->IsOn());
}

// The program differs from the defaults in every band: mic1 gains are 60..117 and mic2 gains are
// 170..132. After CommitShadow the test expects the image to equal the shadow, so any byte written
// by the later clicks, scrolls or reports fails the last comparison.
void MicPageTest::switchingMicsAndScrollingWriteNothing() {
    Model& m = TheModel();
    for (int i = 0; i < 20; ++i) { // a program unlike the defaults
        m.image.mic1.eq[i].gain = static_cast<u8>(60 + 3 * i);
        m.image.mic2.eq[i].gain = static_cast<u8>(170 - 2 * i);
    }
    m.image.mic2.gate.attack = 9;
    m.image.mic2.hpf.freq = 123;
    m.image.mic2.lowExciter.freq = 999; // damaged: shown at the end of the range, kept as it is
    CommitShadow(TheModel(), false);
    Page().Refresh();
    // The loop selects Mic 2, Mic 1 and Mic 2 again, scrolling to 2, 7 and 2. Each time it sends a
    // graph report for Mic 2 band 17, including while Mic 1 is the channel shown.
    for (int id : {int(M::IDC_MIC2), int(M::IDC_MIC1), int(M::IDC_MIC2)}) {
        Click(id);
        Scroll(id == M::IDC_MIC1 ? 7 : 2);
        Message(MSG_GRAPH_BAND_EDITED, EQ_MIC2, 17);
    }
    // The out-of-range 999 is shown at slider position 361, the top of this slider's range.
    QCOMPARE(Page().Slider(M::IDC_LOW_FREQ_SLIDER)->GetPos(), 361);
    QVERIFY(std::memcmp(&m.image, &m.shadow, sizeof(ProgramImage)) == 0); // nothing for the detector
}

// languageFlag 1 selects the Chinese texts and 0 the English ones, and each takes effect only
// through ApplyLanguage. "EQ Bypass" stays in English under both flags.
void MicPageTest::bothLanguages() {
    Model& m = TheModel();
    m.settings.languageFlag = 1;
    Page().ApplyLanguage();
    QCOMPARE(Page().Text(M::IDC_LEVEL_TITLE), QStringLiteral("话筒电平"));
    QCOMPARE(Page().Text(M::IDC_MIC2), QStringLiteral("话筒2"));
    QCOMPARE(Page().Text(M::IDC_EQ_BYPASS), QStringLiteral("EQ Bypass"));
    m.settings.languageFlag = 0;
    Page().ApplyLanguage();
    QCOMPARE(Page().Text(M::IDC_FEEDBACK_TITLE), QStringLiteral("Feedback"));
    QCOMPARE(Page().Text(M::IDC_LIMIT_TITLE), QStringLiteral("Limit"));
    QCOMPARE(Page().Text(M::IDC_MIC1), QStringLiteral("Mic 1"));
}

KEL_QTEST_MAIN(MicPageTest)
#include "MicPageTest.moc"
