// The echo sub-page: the shared part of the effect sub-pages and the echo's delays and repeat.
#include "pages/Echo_Dlg.h"

#include "pages/StripRow.h"

namespace kel {

namespace {

using E = CEcho_Dlg;
using namespace effect;

// EchoBlock's bytes are reached by offset, so these asserts fix its layout: pre-delay 48, right
// pre-delay 50, delay 52, right delay 54, repeat 56 in a 57-byte block. Moving or resizing a field
// stops the build instead of letting a slider write the wrong bytes.
static_assert(offsetof(EchoBlock, preDelay) == 48 && offsetof(EchoBlock, rightPreDelay) == 50 &&
              offsetof(EchoBlock, delay) == 52 && offsetof(EchoBlock, rightDelay) == 54 &&
              offsetof(EchoBlock, repeat) == 56 && sizeof(EchoBlock) == 57);

// The title, value and slider ids of one row. The same group feeds both the template row and the
// slider binding, so a row's layout and its binding always name the same controls.
constexpr groups::TitledSliderIds kPreDelay = {E::IDC_PRE_DELAY_TITLE, E::IDC_PRE_DELAY_VALUE,
                                               E::IDC_PRE_DELAY_SLIDER};
constexpr groups::TitledSliderIds kDelay = {E::IDC_DELAY_TITLE, E::IDC_DELAY_VALUE, E::IDC_DELAY_SLIDER};
constexpr groups::TitledSliderIds kRepeat = {E::IDC_REPEAT_TITLE, E::IDC_REPEAT_VALUE, E::IDC_REPEAT_SLIDER};
// The right-channel rows sit under the left ones in the second column. Their bindings carry no
// units factor, unlike the pre-delay and delay rows.
constexpr groups::TitledSliderIds kRightPreDelay = {
    E::IDC_RIGHT_PRE_DELAY_TITLE, E::IDC_RIGHT_PRE_DELAY_VALUE, E::IDC_RIGHT_PRE_DELAY_SLIDER};
constexpr groups::TitledSliderIds kRightDelay = {E::IDC_RIGHT_DELAY_TITLE, E::IDC_RIGHT_DELAY_VALUE,
                                                 E::IDC_RIGHT_DELAY_SLIDER};

// The template (dialog 147), 715 × 170 dialog units.
constexpr auto kTemplate =
    groups::Concat(CommonTemplate({"回声音量", "回声直达声", "回声高通", "回声低通", 22, 50}),
                   groups::TitledSliderTemplate(kPreDelay, kCol2, 8, "回声预延时"),
                   groups::TitledSliderTemplate(kDelay, kCol2, 36, "回声延时"),
                   groups::TitledSliderTemplate(kRepeat, kCol2, 65, "回声重复比例"),
                   groups::TitledSliderTemplate(kRightPreDelay, kCol2, 92, "右通道预延时"),
                   groups::TitledSliderTemplate(kRightDelay, kCol2, 121, "右通道延时"));

// The delay times are stored in tenths of a millisecond: pre-delay position × 10, delay position × 20.
constexpr auto kSliders = groups::Concat(
    CommonSliders<EchoBlock>(Conv::EchoVolume),
    std::to_array<SliderBinding>({
        {E::IDC_PRE_DELAY_SLIDER, E::IDC_PRE_DELAY_VALUE, Conv::EchoPreDelay,
         EditedField(KEL_FIELD(EchoBlock, preDelay)), kEchoPreDelayUnits},
        {E::IDC_DELAY_SLIDER, E::IDC_DELAY_VALUE, Conv::EchoDelay,
         EditedField(KEL_FIELD(EchoBlock, delay)), kEchoDelayUnits},
        {E::IDC_REPEAT_SLIDER, E::IDC_REPEAT_VALUE, Conv::EchoRepeat,
         EditedField(KEL_FIELD(EchoBlock, repeat))},
        {E::IDC_RIGHT_PRE_DELAY_SLIDER, E::IDC_RIGHT_PRE_DELAY_VALUE, Conv::EchoRightPreDelay,
         EditedField(KEL_FIELD(EchoBlock, rightPreDelay))},
        {E::IDC_RIGHT_DELAY_SLIDER, E::IDC_RIGHT_DELAY_VALUE, Conv::EchoRightDelay,
         EditedField(KEL_FIELD(EchoBlock, rightDelay))},
    }));

// Each entry is a control id, then its Chinese caption, then its English caption. The Chinese
// captions repeat the ones placed in kTemplate.
constexpr auto kTexts = groups::Concat(
    CommonTexts({IDC_WET_TITLE, "回声音量", "Echo Wet Volume"},
                {IDC_DRY_TITLE, "回声直达声", "Echo Dry Volume"}, {IDC_HPF_TITLE, "回声高通", "Echo HPF"},
                {IDC_LPF_TITLE, "回声低通", "Echo LPF"}),
    std::to_array<PageText>({
        {E::IDC_PRE_DELAY_TITLE, "回声预延时", "Echo PreDelay"},
        {E::IDC_DELAY_TITLE, "回声延时", "Echo Delay"},
        {E::IDC_REPEAT_TITLE, "回声重复比例", "Echo Repeat"},
        {E::IDC_RIGHT_PRE_DELAY_TITLE, "右通道预延时", "Echo Right PreDelay"},
        {E::IDC_RIGHT_DELAY_TITLE, "右通道延时", "Echo Right Delay"},
    }));

// Disabled in "Easy Mode": the dry volume, the pre-delay and both right-channel offsets.
constexpr auto kExpert = groups::Concat(kCommonExpert, std::to_array<int>({
                                                           E::IDC_PRE_DELAY_SLIDER,
                                                           E::IDC_PRE_DELAY_VALUE,
                                                           E::IDC_RIGHT_PRE_DELAY_SLIDER,
                                                           E::IDC_RIGHT_PRE_DELAY_VALUE,
                                                           E::IDC_RIGHT_DELAY_SLIDER,
                                                           E::IDC_RIGHT_DELAY_VALUE,
                                                       }));

// The graph entry gives only a channel and no control id, because the template has no graph item.
// The strip count comes from kBands. No channel buttons or link are listed: the echo being edited
// is chosen by EditedChannel.
constexpr PageTables kTables = Checked({
    .record = RecordKind::Echo,
    .controls = kTemplate,
    .sliders = kSliders,
    .combos = kCommonCombos,
    .toggles = kCommonToggles<EchoBlock>,
    .texts = kTexts,
    .expert = kExpert,
    .graph = {.channel = EQ_ECHO_A}, // the effect page's graph
    .strips = {.count = kBands},
    .eqResetButton = IDC_EQ_RESET,
});

} // namespace

// The graph widget comes from the caller and is handed to CBoundPage, since kTemplate creates
// none.
CEcho_Dlg::CEcho_Dlg(QWidget* parent, PageHost* host, CCFStatic* graph)
    : CBoundPage(parent, host, kTables, graph) {}

// Only a view of EQ_ECHO_B selects echo B; every other effect view value falls back to echo A. The
// page therefore always edits one of the two echo records.
int CEcho_Dlg::EditedChannel() const {
    return M().settings.view.effect == EQ_ECHO_B ? EQ_ECHO_B : EQ_ECHO_A;
}

// Returns the bytes of echoB or echoA, matching EditedChannel, so every EditedField offset (repeat
// at 56, for example) lands in the echo in view.
std::uint8_t* CEcho_Dlg::EditedRecord() {
    ProgramImage& img = M().image;
    return reinterpret_cast<std::uint8_t*>(EditedChannel() == EQ_ECHO_B ? &img.echoB : &img.echoA);
}

// Clears the strip highlight, then points the band strips at the channel EditedChannel picks. The
// strips then show the bands of the echo being edited.
void CEcho_Dlg::SelectEcho() {
    Strips()->Unhighlight();
    Strips()->SetChannel(EditedChannel());
}

} // namespace kel
