// The change detector: scanning order, the fields it sends, and the meter polls when nothing differs.
#include "model/Sections.h"
#include "support/TestSession.h"
#include "protocol/CommandTables.h"
#include "protocol/FrameBytes.h"
#include "protocol/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kel {
namespace {

using test::Bytes;

// One expected frame: type and index, and if given the first body bytes from offset 6 on.
struct Sent {
    // Frame type as DetectChange builds it; 12 and 24 are the meter polls RunUntilPoll stops on.
    int type;
    int index;
    // Compared as a prefix of the body; left empty, only type and index are checked.
    Bytes body = {};
};

struct DetectCase {
    std::string name;
    // Applied after SetUp has committed the shadow, so the fields it changes are the differences
    // the detector should find.
    std::function<void(Model&)> edit;
    std::vector<Sent> frames; // in order; the call after the last one must be a poll
};

class DetectChangeTest : public ::testing::TestWithParam<DetectCase> {
  protected:
    void SetUp() override {
        ResetModel(test::CurrentSession());
        // After this commit the model and its shadow agree, so before a case edits anything
        // DetectChange only polls.
        CommitShadow(TheModel(), true);
    }
};

// Calls DetectChange over and over on the shared build record and records each non-poll frame; it
// stops at the first poll or after limit calls, so a detector that never settles returns limit
// frames and the size assertion fails.
std::vector<Sent> RunUntilPoll(int limit) {
    std::vector<Sent> out;
    for (int i = 0; i < limit; ++i) {
        DetectChange(TheModel(), TheProtocol().Frames().Build());
        const FrameRecord& b = TheProtocol().Frames().Build();
        if (b.Type() == 12 || b.Type() == 24) {
            return out;
        }
        // The body runs from byte 6 to byte Count() + 2, which leaves out the checksum: a count of
        // 4 (type, index, one value, checksum) gives just byte 6.
        out.push_back({b.Type(), b.Index(), Bytes(b.frame + 6, b.frame + b.Count() + 3)});
    }
    return out;
}

TEST_P(DetectChangeTest, SendsTheDifferencesInScanningOrder) {
    const DetectCase& c = GetParam();
    c.edit(TheModel());
    // Five spare calls let extra frames show up as a size mismatch instead of being cut off.
    const std::vector<Sent> got = RunUntilPoll(static_cast<int>(c.frames.size()) + 5);
    ASSERT_EQ(got.size(), c.frames.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, c.frames[i].type) << "frame " << i;
        EXPECT_EQ(got[i].index, c.frames[i].index) << "frame " << i;
        const Bytes& want = c.frames[i].body; // a prefix: unassigned body bytes are not compared
        ASSERT_GE(got[i].body.size(), want.size()) << "frame " << i;
        EXPECT_EQ(test::Hex(Bytes(got[i].body.begin(), got[i].body.begin() + want.size())), test::Hex(want))
            << "frame " << i;
    }
}

// Writes the four band fields, narrowing each int to its field's type.
void SetBand(EqBand& b, int freq, int gain, int q, int type) {
    b.freq = static_cast<std::uint16_t>(freq);
    b.gain = static_cast<u8>(gain);
    b.q = static_cast<u8>(q);
    b.type = static_cast<u8>(type);
}

// Each case lists its frames in the detector's scanning order; an empty list means the edit sends
// nothing and the first call already polls.
const DetectCase kCases[] = {
    {"VolumeBeforeBand",
     [](Model& m) {
         // The band is edited first, yet the volume goes first; the mute bit 0x80 with volume 40
         // gives the body byte 0xA8.
         m.image.musicL.eq[3].gain = 130;
         m.system.musicVolume = 0x80 | 40;
     },
     {{1, 0, {0xA8}}, {3, 3}}},
    {"BandWithTwoChangedBytesIsOneFrame",
     [](Model& m) {
         // Two changed bytes of band 3 still give one type-3 frame holding the whole band: freq 73
         // as two bytes, low first, then gain 130, q 50 and type 0.
         m.image.musicL.eq[3].gain = 130;
         m.image.musicL.eq[3].q = 50;
     },
     {{3, 3, {73, 0, 130, 50, 0}}}},
    {"VolumesInByteOrder",
     [](Model& m) {
         // All go as type 1, and the order sent is effect (index 2), mic (1), then music (0).
         m.system.musicVolume = 3;
         m.system.micVolume = 2;
         m.system.effectVolume = 1;
     },
     {{1, 2, {1}}, {1, 1, {2}}, {1, 0, {3}}}},
    {"LowNibbleBeforeHighNibble",
     [](Model& m) { m.system.keySen = 0x91; }, // key 14 -> 9, sensitivity L -> H
     {{19, 0, {1}}, {9, 9, {0}}}},
    {"KeyControlAloneKeepsTheSensitivity",
     [](Model& m) {
         // Model and shadow both hold 0xE1 first, so after the model becomes 0x91 only the high
         // nibble differs and no sensitivity frame follows.
         m.system.keySen = 0xE1;
         m.shadowSystem.keySen = 0xE1;
         m.system.keySen = 0x91;
     },
     {{9, 9, {0}}}},
    {"EchoBCrossoversHighPassThenLowPass",
     [](Model& m) {
         // Both crossovers share type 4 and index 6; the first body byte tells them apart, 0 for
         // high-pass and 1 for low-pass, with the slope last.
         m.image.echoB.hpf.slope = 3;
         m.image.echoB.lpf.slope = 4;
     },
     {{4, 6, {0, 0, 0, 3}}, {4, 6, {1, 0x69, 0x01, 4}}}},
    {"MusicRightLimiterSendsNothing", [](Model& m) { m.image.musicR.limiter.level = 9; }, {}},
    {"MusicLeftLimiter",
     [](Model& m) {
         // The four fields of the left limiter go in one type-7 frame at index 7, while the right
         // limiter (the case above) sends nothing.
         m.image.musicL.limiter = {9, 1, 2, 3};
     },
     {{7, 7, {9, 1, 2, 3}}}},
    {"OutputLimitersOfRecordsWithOne",
     [](Model& m) {
         m.image.out[0].ch[OUT_MAIN_R].limiter.level = 5; // whole program only
         // Of these two output limiters only surround-left is sent, as type 7 index 6.
         m.image.out[0].ch[OUT_SURR_L].limiter.level = 5;
     },
     {{7, 6, {5, 0, 0, 0}}}},
    {"MixLevelsUseTheDeviceChannelOrder",
     [](Model& m) {
         m.image.out[0].ch[OUT_MAIN_R].mix[4].level = 150; // device channel 5: index 47
         m.image.out[0].ch[OUT_MAIN_R].mix[0].on = 1;      // index 43, a switch
         m.image.out[0].ch[OUT_CENTER].mix[0].level = 99;  // device channel 1: index 13
     },
     {{2, 13, {99}}, {2, 47, {150}}, {11, 43, {1}}}},
    {"EffectLevelsAndSwitches",
     [](Model& m) {
         // Reverb's dry switch (type 11 index 4), its wet level (type 2 index 6) and echo B's wet
         // switch (type 11 index 7) come out interleaved in scanning order, not grouped by type.
         m.image.reverb.drySign = 1;
         m.image.reverb.wet = 20;
         m.image.echoB.wetSign = 1;
     },
     {{11, 4, {1}}, {2, 6, {20}}, {11, 7, {1}}}},
    {"GateCarriesItsEnableByte",
     [](Model& m) {
         // Each gate frame's body is its three fields plus one more byte: 1 for mic2's gate, 0 for
         // musicL's, whose first field is 0.
         m.image.mic2.gate = {12, 3, 4};
         m.image.musicL.gate = {0, 5, 6};
     },
     {{10, 1, {12, 3, 4, 1}}, {10, 2, {0, 5, 6, 0}}}},
    {"ExciterCarriesItsEnableByte",
     [](Model& m) {
         // Exciter frames are type 18, and their expected bodies begin with one byte ahead of the
         // exciter's own fields.
         m.image.mic1.lowExciter.timbre = 2;
         m.image.musicR.highExciter.freq = 300;
     },
     {{18, 1, {0, 0x2C, 0x01, 0, 0}}, {18, 6, {1, 0x69, 0x01, 0, 2}}}},
    {"DelaysComparedAsWords",
     [](Model& m) {
         // Words go out low byte first: 0x0102 as 02 01, reverb time 500 as F4 01; the reverb's
         // index 9 comes before the channel's 13.
         m.image.out[0].ch[OUT_SUB].delay = 0x0102;
         m.image.reverb.time = 500;
     },
     {{5, 9, {0xF4, 0x01}}, {5, 13, {0x02, 0x01}}}},
    {"FeedbackAndMuteShapes",
     [](Model& m) {
         // The mute goes first, as type 8 index 5; feedback uses two body bytes, a 0 and then the
         // value 3.
         m.image.mic2.feedback = 3;
         m.image.out[0].ch[OUT_REAR_R].mute = 1;
     },
     {{8, 5}, {6, 1, {0, 3}}}},
    {"ValuesInTheIndexByte",
     [](Model& m) {
         // These shapes put the value in the index itself: musicInput 4 goes as type 13 index 4,
         // and the two switches as types 138 and 139, index 1.
         m.system.irControl = 1;
         m.system.rearMicPhantom = 1;
         m.system.musicInput = 4;
     },
     {{13, 4}, {138, 1}, {139, 1}}},
    {"MaximaByIndex",
     [](Model& m) {
         // The maxima share type 137 and are told apart by index, music at 0 and effect at 2, sent
         // in that order.
         m.system.effectMax = 60;
         m.system.musicMax = 50;
     },
     {{137, 0, {50}}, {137, 2, {60}}}},
    {"ModeSwitchSendsTheBlockBeforeTheMode",
     [](Model& m) {
         // Mode 3 makes the detector compare block out[2]; its band (type 3 index 111) and its sub
         // mute (type 8 index 3) go before the type-142 mode frame, whose index is the mode.
         m.image.out[2].ch[OUT_SUB].mute = 1; // the Decode block differs from its shadow
         SetBand(m.image.out[2].ch[OUT_MAIN_L].eq[0], 9, 121, 10, 1);
         m.image.outputMode = 3;
     },
     {{3, 111, {9, 0, 121, 10, 1}}, {8, 3, {1}}, {142, 3}}},
    {"OtherBlocksAreNotCompared", [](Model& m) { m.image.out[1].ch[OUT_SUB].mute = 1; }, {}},
    {"AutoComparesTheSingBlock",
     [](Model& m) {
         // Mode 0 compares out[0]: the surround-right bypass goes as type 20 index 18, then the
         // mode frame with index 0.
         m.image.outputMode = 0;
         m.image.out[0].ch[OUT_SURR_R].bypass = 1;
     },
     {{20, 18, {1}}, {142, 0}}},
    {"ModeByteOutOfRangeComparesSing",
     [](Model& m) {
         m.image.outputMode = 7; // from a damaged file or device
         // Even with mode 7, out[0] is the block compared, and the mode frame carries 7 as its
         // index.
         m.image.out[0].ch[OUT_CENTER].mute = 1;
     },
     {{8, 2, {1}}, {142, 7}}},
    {"LinksDynamicEqAndBypass",
     [](Model& m) {
         // A dynamic-EQ field (type 20 index 7), the link (type 135 index 5) and mic2's second
         // bypass (type 17 index 5) are each sent once.
         m.image.musicR.deq[2].ratio = 7;
         m.image.outputLink[3] = 1;
         m.image.mic2.bypass2 = 1;
     },
     {{20, 7, {1}}, {135, 5, {1}}, {17, 5}}},
    {"WholeProgramOnlyFieldsSendNothing",
     [](Model& m) {
         // These fields travel only in whole-program transfers, so none of them gives a frame and
         // the first call polls.
         m.image.auxReverb.wet = 7;
         m.image.name[0] = 'X';
         m.image.programSum = 3;
         m.image.musicR.gate.threshold = 4;
         m.system.reserved[0] = 1;
         m.system.panelPassword[0] = 9;
     },
     {}},
};

// Each instance takes its case's name, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Cases, DetectChangeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DetectCase>& info) { return info.param.name; });

// Reuses DetectChangeTest's SetUp for tests that take no parameter.
class DetectPollTest : public DetectChangeTest {};

TEST_F(DetectPollTest, IdleModelAlternatesPollsWithTheModeIndex) {
    Model& m = TheModel();
    // Image and shadow both hold mode 2, so nothing differs and each poll frame carries the mode
    // as its one body byte.
    m.image.outputMode = 2;
    m.shadow.outputMode = 2;
    const ProgramImage before = m.shadow;
    const std::vector<int> expected = {12, 24, 12, 24, 12};
    for (int type : expected) {
        // The sequence is set to 7 before every call; the built poll must have it back at 0, and
        // DetectChange must return 1.
        TheProtocol().Frames().Build().sequence = 7;
        EXPECT_EQ(DetectChange(TheModel(), TheProtocol().Frames().Build()), 1);
        const FrameRecord& b = TheProtocol().Frames().Build();
        EXPECT_EQ(test::Hex(test::FrameOf(b)), test::Hex(test::MakeFrame(type, {2})));
        EXPECT_EQ(b.sequence, 0);
    }
    // Polling must leave the shadow byte for byte as it was.
    EXPECT_EQ(std::memcmp(&before, &m.shadow, sizeof before), 0);
}

TEST_F(DetectPollTest, ShadowTakesTheSentFieldOnly) {
    Model& m = TheModel();
    // Two bands differ, but a single call sends only eq[4]; the shadow takes that gain, and eq[5]
    // keeps its old 120 until a later call sends it.
    m.image.mic1.eq[4].gain = 100;
    m.image.mic1.eq[5].gain = 101;
    DetectChange(TheModel(), TheProtocol().Frames().Build());
    EXPECT_EQ(m.shadow.mic1.eq[4].gain, 100);
    EXPECT_EQ(m.shadow.mic1.eq[5].gain, 120);
}

// The build record is reused frame after frame: a byte a shape leaves unassigned is 0, whatever frame
// of the table the record held before (and whatever was left past it).
TEST_F(DetectPollTest, UnassignedBodyBytesAreZeroWhateverCameBefore) {
    Model& m = TheModel();
    m.image.out[0].ch[OUT_MAIN_L].mute = 1;
    DetectChange(TheModel(), TheProtocol().Frames().Build());
    const FrameRecord& built = TheProtocol().Frames().Build();
    ASSERT_EQ(built.Count(), 5); // index, value and one byte the mute shape does not assign
    const Bytes expected = test::FrameOf(built);
    EXPECT_EQ(expected[7], 0);
    // Finds the table entry that built the mute frame by its type and index.
    const auto mute =
        std::find_if(ShortCommands().begin(), ShortCommands().end(), [&](const ShortCommand& c) {
            return c.type == built.Type() && c.index == built.Index();
        });
    ASSERT_NE(mute, ShortCommands().end());
    // For each table entry the record is prefilled with 0x5A past the header, then filled for that
    // entry with 0xA5 bytes, then filled again as the mute; the result must equal the first mute
    // frame, so FillShortFrame must clear whatever earlier fills left.
    const std::array<std::uint8_t, 16> noise = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,
                                                0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    const std::uint8_t one = 1;
    for (const ShortCommand& before : ShortCommands()) {
        FrameRecord record = built;
        std::fill(std::begin(record.frame) + 4, std::end(record.frame), 0x5A);
        FillShortFrame(record, before, std::span<const std::uint8_t>(noise.data(), before.size));
        FillShortFrame(record, *mute, std::span<const std::uint8_t>(&one, 1));
        EXPECT_EQ(test::Hex(test::FrameOf(record)), test::Hex(expected))
            << "after type " << int(before.type) << " index " << int(before.index);
    }
}

// Each entry's count must cover type, index and checksum (the 3) plus the body bytes its shape
// uses, and its field's offset plus size must lie inside the structure its area names.
TEST(CommandTables, EveryEntryFitsItsCount) {
    for (const ShortCommand& c : ShortCommands()) {
        int used = 0;
        switch (c.shape) {
        case FieldShape::Payload:
            used = c.size;
            break;
        case FieldShape::InIndex:
            used = 0;
            break;
        case FieldShape::HighNibble:
        case FieldShape::LowNibble:
            used = 1;
            break;
        case FieldShape::Feedback:
            used = 2;
            break;
        case FieldShape::Gate:
        case FieldShape::Exciter:
            used = c.size + 1;
            break;
        }
        EXPECT_LE(3 + used, c.count) << int(c.type) << "/" << int(c.index);
        const std::size_t area = c.area == FieldArea::Image    ? sizeof(ProgramImage)
                                 : c.area == FieldArea::Output ? sizeof(OutputBlock)
                                                               : sizeof(SystemBlock);
        EXPECT_LE(c.offset + c.size, area) << int(c.type) << "/" << int(c.index);
    }
}

} // namespace
} // namespace kel
