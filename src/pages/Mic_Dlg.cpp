// The microphone page: its template, bindings, texts and expert controls. Every field, dynamics included,
// belongs to the microphone being edited.
#include "pages/Mic_Dlg.h"

#include "controls/CFStatic.h"
#include "model/RangeCheck.h"
#include "model/Sections.h"
#include "pages/PageGroups.h"

#include <array>

namespace kel {

namespace {

using M = CMic_Dlg;

// Fields of a MicBlock.
constexpr auto kLimiter = KEL_FIELD(MicBlock, limiter);
// KEL_FIELD pairs a MicBlock member with its byte offset. The gate, limiter and exciter handles
// are passed whole to the group helpers, which reach their bytes inside the edited record through
// these offsets.
constexpr auto kGate = KEL_FIELD(MicBlock, gate);
constexpr auto kLowExciter = KEL_FIELD(MicBlock, lowExciter);
constexpr auto kHighExciter = KEL_FIELD(MicBlock, highExciter);
// These asserts pin MicBlock to a fixed byte layout, so adding, removing or resizing a member
// stops compilation instead of silently moving the bytes the bindings read and write. Level and
// feedback take one byte each, at 0 and 1, and the limiter runs from 2 up to the gate at 6.
static_assert(offsetof(MicBlock, level) == 0 && offsetof(MicBlock, feedback) == 1 && kLimiter.offset == 2 &&
              kGate.offset == 6);
// The EQ starts at 17 and bypass sits at 117, which leaves 100 bytes for the band data between
// them.
static_assert(offsetof(MicBlock, eq) == 17 && offsetof(MicBlock, bypass) == 117);
// The two exciters start 4 bytes apart, at 144 and 148. The block ends at 157, so the high exciter
// and anything after it fill the last 9 bytes.
static_assert(kLowExciter.offset == 144 && kHighExciter.offset == 148 && sizeof(MicBlock) == 157);

// The music page uses the same struct and helpers for the headings above the band strips; only the
// ids differ.
constexpr groups::BandLabelIds kBandLabels = {M::IDC_LABEL_TYPE, M::IDC_LABEL_GAIN, M::IDC_LABEL_FREQ,
                                              M::IDC_LABEL_Q};
// A crossover group lists its title, slope combo, frequency edit and slider. The template, slider,
// combo and text helpers all take the same group, so one set of ids drives layout, binding and
// captions alike.
constexpr groups::CrossoverIds kHpf = {M::IDC_HPF_TITLE, M::IDC_HPF_SLOPE, M::IDC_HPF_EDIT,
                                       M::IDC_HPF_SLIDER};
constexpr groups::CrossoverIds kLpf = {M::IDC_LPF_TITLE, M::IDC_LPF_SLOPE, M::IDC_LPF_EDIT,
                                       M::IDC_LPF_SLIDER};
constexpr groups::TitledSliderIds kLevel = {M::IDC_LEVEL_TITLE, M::IDC_LEVEL_VALUE, M::IDC_LEVEL_SLIDER};
// Gate rows are threshold, attack and release, each given as label, value display and slider.
constexpr groups::GateIds kGateIds = {
    M::IDC_GATE_TITLE,
    {M::IDC_GATE_THRESHOLD_LABEL, M::IDC_GATE_THRESHOLD_VALUE, M::IDC_GATE_THRESHOLD_SLIDER},
    {M::IDC_GATE_ATTACK_LABEL, M::IDC_GATE_ATTACK_VALUE, M::IDC_GATE_ATTACK_SLIDER},
    {M::IDC_GATE_RELEASE_LABEL, M::IDC_GATE_RELEASE_VALUE, M::IDC_GATE_RELEASE_SLIDER}};
// The limiter has four rows, with the ratio last; the template, slider, text and expert helpers
// all receive this one struct.
constexpr groups::LimiterIds kLimiterIds = {
    M::IDC_LIMIT_TITLE,
    {M::IDC_LIMIT_LEVEL_LABEL, M::IDC_LIMIT_LEVEL_VALUE, M::IDC_LIMIT_LEVEL_SLIDER},
    {M::IDC_LIMIT_ATTACK_LABEL, M::IDC_LIMIT_ATTACK_VALUE, M::IDC_LIMIT_ATTACK_SLIDER},
    {M::IDC_LIMIT_RELEASE_LABEL, M::IDC_LIMIT_RELEASE_VALUE, M::IDC_LIMIT_RELEASE_SLIDER},
    {M::IDC_RATIO_LABEL, M::IDC_RATIO_VALUE, M::IDC_RATIO_SLIDER}};
// The exciters' ids follow one another in the order of ExciterIds.
constexpr groups::ExciterIds ExciterAt(int title) {
    // For example, a title id of 300 yields 300 through 307, and the last of these is the timbre
    // combo.
    return {title, title + 1, title + 2, title + 3, title + 4, title + 5, title + 6, title + 7};
}
constexpr groups::ExciterIds kLowExciterIds = ExciterAt(M::IDC_LOW_EXCITER_TITLE);
constexpr groups::ExciterIds kHighExciterIds = ExciterAt(M::IDC_HIGH_EXCITER_TITLE);
// Only the last member is checked. A gap in the header's ids would shift the timbre id and fail
// here, but two swapped ids inside the run would not be caught.
static_assert(kLowExciterIds.timbre == M::IDC_LOW_TIMBRE && kHighExciterIds.timbre == M::IDC_HIGH_TIMBRE);

// The template (dialog 145), in dialog units. The left half is laid out as on the music page; columns
// at x 373 (HPF, LPF, level, feedback), 488 (gate, low exciter) and 603 (limiter, high exciter).
constexpr int kCol1 = 373, kCol2 = 488, kCol3 = 603;

// Concat joins the pieces in the order written. The scroller at y 143 spans the 366-unit left
// half, the button row sits at y 158, and the graph below is 706 wide. The feedback combo starts
// at kCol1 + 62 = 435 and is 46 wide, so it ends at 481, just short of column 2 at 488. It sits 2
// units above its title so that the 12-high combo and the 9-high title line up.
constexpr auto kTemplate = groups::Concat(
    groups::BandLabelTemplate(kBandLabels),
    std::to_array<TemplateItem>({
        {M::IDC_BAND_SCROLLER, ItemKind::Scroller, {1, 143, 366, 13}},
        {M::IDC_SYNC, ItemKind::Button, {14, 158, 52, 14}, "同步"},
        {M::IDC_MIC1, ItemKind::Button, {80, 158, 52, 14}, "话筒1"},
        {M::IDC_MIC2, ItemKind::Button, {145, 158, 52, 14}, "话筒2"},
        {M::IDC_EQ_RESET, ItemKind::Button, {245, 158, 52, 14}, "EQ 重置"},
        {M::IDC_EQ_BYPASS, ItemKind::Button, {313, 158, 52, 14}, "EQ Bypass"},
        {M::IDC_GRAPH, ItemKind::Graph, {6, 176, 706, 164}},
    }),
    groups::CrossoverTemplate(kHpf, kCol1, 4, "高通"), groups::CrossoverTemplate(kLpf, kCol1, 51, "低通"),
    groups::TitledSliderTemplate(kLevel, kCol1, 95, "话筒电平"),
    std::to_array<TemplateItem>({
        {M::IDC_FEEDBACK_TITLE, ItemKind::Title, {kCol1, 121, 60, 9}, "啸叫抑制"},
        {M::IDC_FEEDBACK, ItemKind::Combo, {kCol1 + 62, 119, 46, 12}},
    }),
    groups::GateTemplate(kGateIds, kCol2, 4, 25),
    groups::ExciterTemplate(kLowExciterIds, kCol2, 109, "低音激励"),
    groups::LimiterTemplate(kLimiterIds, kCol3, 2, 24, "压限器"),
    groups::ExciterTemplate(kHighExciterIds, kCol3, 109, "高音激励"));

// Each binding ties a slider to its value display, a converter and a field. HPF and LPF go through
// FieldBase::HighPass and LowPass, and the level goes through Conv::MicLevel on byte 0. The gate
// and limiter use FieldBase::Edited, whereas the music page passes FieldBase::Shared for the same
// groups.
constexpr auto kSliders = groups::Concat(
    std::to_array<SliderBinding>({
        groups::CrossoverSlider(kHpf, FieldBase::HighPass),
        groups::CrossoverSlider(kLpf, FieldBase::LowPass),
        {M::IDC_LEVEL_SLIDER, M::IDC_LEVEL_VALUE, Conv::MicLevel, EditedField(KEL_FIELD(MicBlock, level))},
        groups::ExciterSlider(kLowExciterIds, kLowExciter),
        groups::ExciterSlider(kHighExciterIds, kHighExciter),
    }),
    groups::GateSliders(kGateIds, FieldBase::Edited, kGate),
    groups::LimiterSliders(kLimiterIds, FieldBase::Edited, kLimiter));

// These are the combo entries for the feedback byte at offset 1, with "OFF" first.
constexpr std::array<const char*, 5> kFeedbackItems = {"OFF", "FB.EX1", "FB.EX2", "FB.EX3", "FB.EX4"};
// Adding or removing an entry without changing kFeedbackChoices fails compilation, which keeps the
// combo and the file range check in step.
static_assert(kFeedbackItems.size() == kFeedbackChoices, "the range check of files knows these choices");

// This page has no separate main high-pass: only the HPF and LPF slopes, the feedback selector and
// the exciter combos are bound here.
constexpr auto kCombos = groups::Concat(
    std::to_array<ComboBinding>({
        groups::CrossoverSlope(kHpf, FieldBase::HighPass),
        groups::CrossoverSlope(kLpf, FieldBase::LowPass),
        {M::IDC_FEEDBACK, kFeedbackItems, EditedField(KEL_FIELD(MicBlock, feedback))},
    }),
    groups::ExciterCombos(kLowExciterIds, kLowExciter), groups::ExciterCombos(kHighExciterIds, kHighExciter));

// This is the page's only toggle; it drives the bypass byte at offset 117 of the edited block.
constexpr auto kToggles = std::to_array<ToggleBinding>({
    {M::IDC_EQ_BYPASS, EditedField(KEL_FIELD(MicBlock, bypass)), true},
});

// "EQ Bypass" keeps its caption in both languages.
constexpr auto kTexts = groups::Concat(
    std::to_array<PageText>({
        {M::IDC_LEVEL_TITLE, "话筒电平", "Mic Level"},
        {M::IDC_FEEDBACK_TITLE, "啸叫抑制", "Feedback"},
        {M::IDC_HPF_TITLE, "高通", "HPF"},
        {M::IDC_LPF_TITLE, "低通", "LPF"},
        {M::IDC_LIMIT_TITLE, "压限器", "Limit"},
        {M::IDC_LOW_EXCITER_TITLE, "低音激励", "Low Exciter"},
        {M::IDC_HIGH_EXCITER_TITLE, "高音激励", "High Exciter"},
        {M::IDC_SYNC, "同步", "SYNC"},
        {M::IDC_MIC1, "话筒1", "Mic 1"},
        {M::IDC_MIC2, "话筒2", "Mic 2"},
        {M::IDC_EQ_RESET, "EQ 重置", "EQ Reset"},
    }),
    groups::BandLabelTexts(kBandLabels), groups::GateTexts(kGateIds), groups::LimiterRowTexts(kLimiterIds),
    groups::ExciterTexts(kLowExciterIds), groups::ExciterTexts(kHighExciterIds));

// Rewritten by ApplyLanguage and again at the end of ApplyMode.
constexpr std::array<PageText, 2> kHarmonicTexts = {groups::ExciterHarmonicText(kLowExciterIds),
                                                    groups::ExciterHarmonicText(kHighExciterIds)};

// Disabled in "Easy Mode". The exciter frequency sliders stay: they still move and store the frequency
// while their edits are greyed.
constexpr auto kExpertControls =
    groups::Concat(std::to_array<int>({
                       M::IDC_SYNC,
                       M::IDC_LOW_FREQ_EDIT,
                       M::IDC_HIGH_FREQ_EDIT,
                       M::IDC_LOW_TIMBRE,
                       M::IDC_HIGH_TIMBRE,
                   }),
                   groups::GateExpert(kGateIds), groups::LimiterExpert(kLimiterIds));

// Each button selects both a record inside ProgramImage (mic1 or mic2) and the matching graph
// channel. The chosen entry is kept in PageViewState::micChannel.
constexpr auto kChannels = std::to_array<ChannelChoice>({
    {M::IDC_MIC1, EQ_MIC1, RecordIn(KEL_FIELD(ProgramImage, mic1))},
    {M::IDC_MIC2, EQ_MIC2, RecordIn(KEL_FIELD(ProgramImage, mic2))},
});

// kTables is constexpr, so Checked runs at compile time. The graph opens on EQ_MIC1, matching the
// first channel choice. With, say, 10 bands and 5 strips, maxFirst is 5, so the first visible band
// runs from 0 to 5. Unlike the music page, reindexUnchanged is left at its default.
constexpr PageTables kTables = Checked({
    .record = RecordKind::Mic,
    .controls = kTemplate,
    .sliders = kSliders,
    .combos = kCombos,
    .toggles = kToggles,
    .texts = kTexts,
    .modeTexts = kHarmonicTexts,
    .expert = kExpertControls,
    .graph = {M::IDC_GRAPH, EQ_LAYOUT_MIC, EQ_MIC1},
    // The row is re-indexed only when the scroller's position actually changed.
    .strips = {.count = M::kStrips,
               .scroller = M::IDC_BAND_SCROLLER,
               .maxFirst = M::kBands - M::kStrips,
               .firstBand = &PageViewState::micFirstBand,
               .lastBand = &PageViewState::micLastBand},
    .channels = {.choices = kChannels,
                 .selection = &PageViewState::micChannel,
                 .linkButton = M::IDC_SYNC,
                 .linkByte = &ProgramImage::micSync,
                 .syncCopy = [](Model& m) { SyncMic(m, true); }},
    .eqResetButton = M::IDC_EQ_RESET,
});

} // namespace

// The page adds nothing of its own beyond passing kTables to CBoundPage. kTables has static
// storage duration, so it outlives every page built from it.
CMic_Dlg::CMic_Dlg(QWidget* parent, PageHost* host) : CBoundPage(parent, host, kTables) {}

} // namespace kel
