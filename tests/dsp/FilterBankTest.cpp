// The filter bank on the working image: what ResetModel binds and what each section operation reloads.
#include "dsp/FilterBank.h"
#include "support/TestSession.h"
#include "model/Sections.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <vector>

namespace kel {
namespace {

// One filter collection, named by channel index and block; block picks one of the per-mode copies
// an output channel has and is 0 for every other channel.
struct Channel {
    int channel;
    int block;
};

// Lists every collection to check: channels from EQ_OUTPUT_FIRST to EQ_OUTPUT_LAST once per output
// mode, every other channel below kEqChannelCount once, in block 0.
std::vector<Channel> AllChannels() {
    std::vector<Channel> all;
    for (int c = 0; c < kEqChannelCount; ++c) {
        const bool output = c >= EQ_OUTPUT_FIRST && c <= EQ_OUTPUT_LAST;
        for (int b = 0; b < (output ? kOutputModes : 1); ++b) {
            all.push_back({c, b});
        }
    }
    return all;
}

// Each test starts with a bank installed on the model and ResetModel run after it, so Collection()
// hands back filters built over the current image.
class FilterBankTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallFilterBank(TheModel());
        ResetModel(test::CurrentSession());
    }
    // Bound to the model's image when the fixture is built; the operation lambdas and Scribble
    // write the records through it.
    ProgramImage& img = TheModel().image;
};

// What one collection must point at: the first of its band records, how many bands it has, and its
// two crossover records.
struct Binding {
    Channel at;
    EqBand* bands;
    int count;
    FilterRecord* hpf;
    FilterRecord* lpf;
};

TEST_F(FilterBankTest, ResetModelBindsEveryCollectionToItsRecords) {
    // The eight input and effect collections, with 15, 20 or 7 bands each.
    std::vector<Binding> expected = {
        {{0, 0}, img.musicL.eq, 15, &img.musicL.hpf, &img.musicL.lpf},
        {{1, 0}, img.musicR.eq, 15, &img.musicR.hpf, &img.musicR.lpf},
        {{2, 0}, img.mic1.eq, 20, &img.mic1.hpf, &img.mic1.lpf},
        {{3, 0}, img.mic2.eq, 20, &img.mic2.hpf, &img.mic2.lpf},
        {{4, 0}, img.echoA.eq, 7, &img.echoA.hpf, &img.echoA.lpf},
        {{5, 0}, img.echoB.eq, 7, &img.echoB.hpf, &img.echoB.lpf},
        {{6, 0}, img.reverb.eq, 7, &img.reverb.hpf, &img.reverb.lpf},
        {{7, 0}, img.auxReverb.eq, 7, &img.auxReverb.hpf, &img.auxReverb.lpf},
    };
    // Output record r of mode b must be the collection at channel EQ_OUTPUT_FIRST + r, block b,
    // with 10 bands.
    for (int b = 0; b < kOutputModes; ++b) {
        for (int r = 0; r < kOutputRecords; ++r) {
            OutputChannel& ch = img.out[b].ch[r];
            expected.push_back({{EQ_OUTPUT_FIRST + r, b}, ch.eq, 10, &ch.hpf, &ch.lpf});
        }
    }
    int filters = 0;
    for (const Binding& e : expected) {
        const CKTVEQ& eq = Collection(e.at.channel, e.at.block);
        // Each collection holds its bands plus the two crossovers.
        ASSERT_EQ(eq.GetSize(), e.count + 2) << e.at.channel << "/" << e.at.block;
        for (int i = 0; i < e.count; ++i) {
            EXPECT_EQ(eq.At(i).BandRecord(), e.bands + i);
        }
        EXPECT_EQ(eq.GetHighPass()->CrossoverRecord(), e.hpf);
        EXPECT_EQ(eq.GetLowPass()->CrossoverRecord(), e.lpf);
        filters += eq.GetSize();
    }
    // The dynamic collections carry only the three deq bands, with no crossovers, and limit their
    // gain.
    for (MusicBlock* m : {&img.musicL, &img.musicR}) {
        const CKTVEQ& eq = Collection(m == &img.musicL ? EQ_DEQ_L : EQ_DEQ_R, 0);
        ASSERT_EQ(eq.GetSize(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(eq.At(i).BandRecord(), &m->deq[i].band);
            EXPECT_TRUE(eq.At(i).RestrictedGain());
        }
        filters += 3;
    }
    // The two collections beyond the expected list are EQ_DEQ_L and EQ_DEQ_R.
    EXPECT_EQ(expected.size() + 2, static_cast<std::size_t>(FilterBank::kCollectionCount));
    // 2 × 17 + 2 × 22 + 4 × 9 = 114 for the fixed collections and 6 for the dynamic ones, leaving
    // 288 for the outputs: 24 collections of 12.
    EXPECT_EQ(filters, 408);

    // A second ResetModel rebuilds the filters and keeps the plot the graph gave them.
    Collection(EQ_MUSIC_L, 0).SetPlotRect({35, 10, 635, 370});
    ResetModel(test::CurrentSession());
    // Element 16 is the low-pass of a 15-band collection; its width 600 is the rect from 35 to 635
    // set before the rebuild.
    EXPECT_EQ(Collection(EQ_MUSIC_L, 0).At(16).PlotWidth(), 600);
}

TEST_F(FilterBankTest, ActiveCollectionFollowsTheOutputMode) {
    struct Case {
        u8 mode;
        int block;
    };
    // Modes 0 and 1 share block 0, mode 2 uses block 1, mode 3 block 2, and mode 9 falls back to
    // block 0.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{9, 0}}) {
        img.outputMode = c.mode;
        EXPECT_EQ(&FilterBankOf(TheModel())->ActiveCollection(12), &Collection(12, c.block)) << int(c.mode);
    }
    // A channel outside the output range ignores the mode.
    EXPECT_EQ(&FilterBankOf(TheModel())->ActiveCollection(EQ_ECHO_B), &Collection(EQ_ECHO_B, 0));
    // Find answers null for channel 18 and for block 3 of channel 8.
    EXPECT_EQ((*FilterBankOf(TheModel())).Find(18, 0), nullptr);
    EXPECT_EQ((*FilterBankOf(TheModel())).Find(8, 3), nullptr);
}

// Writes every band and crossover of the image behind the filters' backs, so that a filter shows
// whether it was re-attached: a reloaded band turns peaking, a reloaded crossover gets slope 3.
void Scribble(ProgramImage& img) {
    // Peaking at gain index 150 marks a band whose filter re-read its record.
    auto bands = [](std::span<EqBand> eq) {
        for (EqBand& b : eq) {
            b.type = BAND_P;
            b.gain = 150;
        }
    };
    // Slope 3 marks a crossover whose filter re-read its record.
    auto crossovers = [](std::initializer_list<FilterRecord*> records) {
        for (FilterRecord* r : records) {
            r->slope = 3;
        }
    };
    for (MusicBlock* m : {&img.musicL, &img.musicR}) {
        bands(m->eq);
        bands(m->eq2);
        // Each dynamic band is wrapped as a one-element span so the same lambda handles it.
        for (DynamicEqBand& d : m->deq) {
            bands({&d.band, 1});
        }
        crossovers({&m->hpf, &m->lpf, &m->mainHpf});
    }
    for (MicBlock* m : {&img.mic1, &img.mic2}) {
        bands(m->eq);
        bands(m->eq2);
        crossovers({&m->hpf, &m->lpf});
    }
    for (EchoBlock* e : {&img.echoA, &img.echoB}) {
        bands(e->eq);
        crossovers({&e->hpf, &e->lpf});
    }
    for (ReverbBlock* r : {&img.reverb, &img.auxReverb}) {
        bands(r->eq);
        crossovers({&r->hpf, &r->lpf});
    }
    for (OutputBlock& block : img.out) {
        for (OutputChannel& ch : block.ch) {
            bands(ch.eq);
            crossovers({&ch.hpf, &ch.lpf});
        }
    }
}

// Bands means only the band filters were re-read; Everything adds the two crossovers.
enum Part { Bands, Everything };

// One collection an operation must reload, and how much of it.
struct Reloaded {
    int channel;
    int block;
    Part part;
};

// A labelled operation and the collections it must reload; every collection not listed must keep
// its filters as they were.
struct OpCase {
    const char* what;
    std::function<void(ProgramImage&)> op;
    std::vector<Reloaded> expected;
};

TEST_F(FilterBankTest, SectionOperationsReloadExactlyTheirFilters) {
    // CommitShadow(TheModel(), false) must reload every element of every collection.
    std::vector<Reloaded> everything;
    for (const Channel& c : AllChannels()) {
        everything.push_back({c.channel, c.block, Everything});
    }
    // SyncMusic(true) reloads all of channel 1 but only the bands of channels 16 and 17,
    // LinkOutputPair reloads one channel in all three blocks, and the false variants and
    // ResetEq(7) reload nothing.
    const OpCase cases[] = {
        {"SyncMusic(TheModel(), true)",
         [](ProgramImage&) { SyncMusic(TheModel(), true); },
         {{1, 0, Everything}, {16, 0, Bands}, {17, 0, Bands}}},
        {"SyncMusic(TheModel(), false)", [](ProgramImage&) { SyncMusic(TheModel(), false); }, {}},
        {"SyncMic(TheModel(), true)", [](ProgramImage&) { SyncMic(TheModel(), true); }, {{3, 0, Everything}}},
        {"SyncMic(TheModel(), false)", [](ProgramImage&) { SyncMic(TheModel(), false); }, {}},
        {"LinkOutputPair(TheModel(), Main)",
         [](ProgramImage&) { LinkOutputPair(TheModel(), OutputPair::Main); },
         {{9, 0, Everything}, {9, 1, Everything}, {9, 2, Everything}}},
        {"LinkOutputPair(TheModel(), Rear)",
         [](ProgramImage&) { LinkOutputPair(TheModel(), OutputPair::Rear); },
         {{13, 0, Everything}, {13, 1, Everything}, {13, 2, Everything}}},
        {"LinkOutputPair(TheModel(), Surround)",
         [](ProgramImage&) { LinkOutputPair(TheModel(), OutputPair::Surround); },
         {{15, 0, Everything}, {15, 1, Everything}, {15, 2, Everything}}},
        {"ResetEq(TheModel(), 0)", [](ProgramImage&) { ResetEq(TheModel(), 0); }, {{0, 0, Bands}}},
        {"ResetEq(TheModel(), 3)", [](ProgramImage&) { ResetEq(TheModel(), 3); }, {{3, 0, Bands}}},
        {"ResetEq(TheModel(), 5)", [](ProgramImage&) { ResetEq(TheModel(), 5); }, {{5, 0, Bands}}},
        {"ResetEq(TheModel(), 6)", [](ProgramImage&) { ResetEq(TheModel(), 6); }, {{6, 0, Bands}}},
        {"ResetEq(TheModel(), 7)", [](ProgramImage&) { ResetEq(TheModel(), 7); }, {}},
        {"ResetEq(TheModel(), 10) in Disco",
         [](ProgramImage& img) {
             // Mode 2 selects block 1, so only that copy of channel 10 is reloaded.
             img.outputMode = 2;
             ResetEq(TheModel(), 10);
         },
         {{10, 1, Bands}}},
        {"ResetEq(TheModel(), 15) in Auto",
         [](ProgramImage& img) {
             // Mode 0 selects block 0.
             img.outputMode = 0;
             ResetEq(TheModel(), 15);
         },
         {{15, 0, Bands}}},
        {"ResetEq(TheModel(), 17)", [](ProgramImage&) { ResetEq(TheModel(), 17); }, {{17, 0, Bands}}},
        {"CommitShadow(TheModel(), true)", [](ProgramImage&) { CommitShadow(TheModel(), true); }, {}},
        {"CommitShadow(TheModel(), false)", [](ProgramImage&) { CommitShadow(TheModel(), false); }, everything},
    };

    // Each case restarts from ResetModel so no reload from an earlier case carries over.
    for (const OpCase& c : cases) {
        ResetModel(test::CurrentSession());
        Scribble(img);
        c.op(img);
        for (const Channel& ch : AllChannels()) {
            Part part = Bands;
            bool listed = false;
            // The last entry for a collection wins; a collection with no entry must show no reload
            // at all.
            for (const Reloaded& r : c.expected) {
                if (r.channel == ch.channel && r.block == ch.block) {
                    listed = true;
                    part = r.part;
                }
            }
            const CKTVEQ& eq = Collection(ch.channel, ch.block);
            for (int i = 0; i < eq.GetSize(); ++i) {
                const CFilter& f = eq.At(i);
                // Elements below BandCount are bands, the rest crossovers.
                const bool band = i < eq.BandCount();
                // This needs ResetModel to leave no band peaking and no crossover at slope 3;
                // otherwise unlisted filters would read as reloaded.
                const bool reloaded = band ? f.Type() == FT_PEAKING : f.SlopeIndex() == 3;
                // A band is expected reloaded whenever its collection is listed, a crossover only
                // for Everything.
                const bool want = listed && (band || part == Everything);
                EXPECT_EQ(reloaded, want)
                    << c.what << ": channel " << ch.channel << " block " << ch.block << " element " << i;
            }
        }
    }
}

TEST_F(FilterBankTest, CurvesFollowAProgramLoadedWholesale) {
    // Band 8 of the left music channel becomes a peak of gain index 150 at index 204.
    img.musicL.eq[8].type = BAND_P;
    img.musicL.eq[8].freq = 204;
    img.musicL.eq[8].gain = 150;
    // The low-pass of out[2].ch[3], slope 9 at index 204; the binding test places that record in
    // channel 11, block 2.
    img.out[2].ch[3].lpf.slope = 9;
    img.out[2].ch[3].lpf.freq = 204;
    // Written straight into the image, these reach the curves through CommitShadow(false), which
    // reloads everything.
    CommitShadow(TheModel(), false);
    const int k1000 = 204 + kFreqTableOffset;
    // Gain index 150 is 30 steps of 0.2 dB above the zero at 120, so the peak's centre reads +6
    // dB.
    EXPECT_NEAR(Collection(EQ_MUSIC_L, 0).SumDb()[k1000], 6.0, 1e-9);
    // At slope 9 the low-pass sits close to -6 dB at its own cutoff.
    EXPECT_NEAR(Collection(11, 2).SumDb()[k1000], -5.95, 0.01);
    // Block 0 of the same channel stays flat.
    EXPECT_NEAR(Collection(11, 0).SumDb()[k1000], 0.0, 1e-12);
}

} // namespace
} // namespace kel
