// Defaults, shadow commits, left/right links and EQ reset of the program image.
#include "model/Sections.h"

#include "model/DataConver.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>

namespace kel {

namespace {

void ReloadChannel(Model& m, int channel, int block, bool crossovers) {
    // With no filter bank installed, there is nothing to re-attach and the model still works.
    if (m.filters != nullptr) {
        m.filters->ReloadChannel(channel, block, crossovers);
    }
}

void ReloadBand(Model& m, int channel, int block, int band) {
    if (m.filters != nullptr) {
        m.filters->ReloadBand(channel, block, band);
    }
}

void DefaultBand(EqBand& b, double hz, u8 type) {
    // The stored frequency is an index, not Hz. The gain starts at the zero-gain index and Q at
    // index 10; the caller picks the band type (BAND_BY for defaults, BAND_P for ResetEq).
    b.freq = static_cast<std::uint16_t>(FreqToIndex(hz));
    b.gain = kGainIndexZero;
    b.q = kDefaultQIndex;
    b.type = type;
}

template <std::size_t N>
void DefaultBands(std::span<EqBand> bands, const std::array<double, N>& hz, u8 type) {
    // N comes from the frequency table, so the span must hold at least N bands; the header's
    // static_assert ties each table's size to its band count.
    for (std::size_t i = 0; i < N; ++i) {
        DefaultBand(bands[i], hz[i], type);
    }
}

void DefaultCrossovers(FilterRecord& hpf, FilterRecord& lpf) {
    // The high-pass sits at the lowest frequency index and the low-pass at the highest. The third
    // field is 0 here, while the music block's mainHpf gets 1.
    hpf = {FILTER_HIGHPASS, {}, 0};
    hpf.freq = 0;
    lpf = {FILTER_LOWPASS, {}, 0};
    lpf.freq = kFreqIndexMax;
}

void DefaultExciters(ExciterRecord& low, ExciterRecord& high) {
    // Low and high exciters are zeroed first, then the low one takes the highest frequency index
    // and the high one the lowest.
    low = {};
    low.freq = kFreqIndexMax;
    high = {};
    high.freq = 0;
}

void DefaultMusic(MusicBlock& m) {
    // Only the block passed in is filled; FillDefaultProgram copies the left music and mic blocks
    // into the right ones.
    DefaultBands(m.eq, kMusicBandHz, BAND_BY);
    for (EqBand& b : m.eq2) {
        DefaultBand(b, kSecondEqHz, BAND_BY);
    }
    DefaultCrossovers(m.hpf, m.lpf);
    m.mainHpf = {FILTER_HIGHPASS, {}, 1};
    m.mainHpf.freq = 0;
    for (std::size_t i = 0; i < kDynamicBandHz.size(); ++i) {
        m.deq[i] = {};
        DefaultBand(m.deq[i].band, kDynamicBandHz[i], BAND_BY);
        m.deq[i].enable = 1;
    }
    DefaultExciters(m.lowExciter, m.highExciter);
}

void DefaultMic(MicBlock& m) {
    DefaultBands(m.eq, kMicBandHz, BAND_BY);
    for (EqBand& b : m.eq2) {
        DefaultBand(b, kSecondEqHz, BAND_BY);
    }
    DefaultCrossovers(m.hpf, m.lpf);
    DefaultExciters(m.lowExciter, m.highExciter);
}

template <typename Block>
void DefaultEffect(Block& e) {
    DefaultBands(e.eq, kEffectBandHz, BAND_BY);
    DefaultCrossovers(e.hpf, e.lpf);
}

void DefaultOutputs(ProgramImage& img) {
    // Only record 0 of the Sing block is built. It is copied to the other records, then the whole
    // block to the other two modes, so all three start identical.
    OutputBlock& sing = img.out[0];
    OutputChannel& first = sing.ch[0];
    DefaultBands(first.eq, kOutputBandHz, BAND_BY);
    DefaultCrossovers(first.hpf, first.lpf);
    for (int r = 1; r < kOutputRecords; ++r) {
        sing.ch[r] = first;
    }
    img.out[1] = sing;
    img.out[2] = sing;
}

// Copy the left record of a pair over the right one, keeping the right one's Mute and delay.
void CopyOutputPair(OutputBlock& block, int left) {
    OutputChannel& right = block.ch[left + 1];
    // The whole-record assignment below would overwrite Mute and delay, so they are saved first
    // and put back. The partner of record left is record left + 1.
    const u8 mute = right.mute;
    const Le16 delay = right.delay;
    right = block.ch[left];
    right.mute = mute;
    right.delay = delay;
}

constexpr std::array<OutputPair, 3> kLinkPairs = {OutputPair::Main, OutputPair::Rear, OutputPair::Surround};
// OutputLink byte of each pair (2707, 2709, 2710).
constexpr int LinkByte(OutputPair p) { return p == OutputPair::Main ? 0 : p == OutputPair::Rear ? 2 : 3; }

} // namespace

void ResetSystemBlock(SystemBlock& s) {
    // Value-initialising zeroes every field, then the non-zero defaults are set. The passwords are
    // copied as digit values 1..4 and 1..6.
    s = SystemBlock{};
    s.effectMax = 70;
    s.micMax = 84;
    s.musicMax = 84;
    s.keySen = 0xE0;
    std::copy(kDefaultPanelPassword.begin(), kDefaultPanelPassword.end(), s.panelPassword);
    std::copy(kDefaultSystemPassword.begin(), kDefaultSystemPassword.end(), s.systemPassword);
}

void SetDialogPaths(Model& m, const std::string& workingFolder) {
    DialogPaths& p = m.paths;
    p.workingFolder = workingFolder;
    p.openProgram = p.saveProgram = workingFolder + "/MusicFile/*.dia";
    p.openAll = p.saveAll = workingFolder + "/MusicFile/*.dat";
}

void CreateModeFolder(const Model& m) {
    // The error_code overload never throws. A folder that already exists is also reported through
    // ec and ignored.
    std::error_code ec; // a folder that cannot be made changes nothing else
    std::filesystem::create_directory(std::filesystem::path(m.paths.workingFolder) / "Mode", ec);
}

void FillDefaultProgram(ProgramImage& img) {
    // Zeroing first leaves every field the defaults do not set at 0. Sync bytes 0 leave the links
    // off, and outputMode 1 makes ModeSelector::Block() pick block 0.
    img = ProgramImage{};
    DefaultMusic(img.musicL);
    img.musicR = img.musicL;
    DefaultMic(img.mic1);
    img.mic2 = img.mic1;
    DefaultEffect(img.echoA);
    img.echoB = img.echoA;
    DefaultEffect(img.reverb);
    img.auxReverb = img.reverb;
    DefaultOutputs(img);
    img.musicSync = 0;
    img.micSync = 0;
    img.outputMode = 1;
}

void ResetModel(Model& m) {
    ProgramImage& img = m.image;
    img = ProgramImage{};
    m.shadow = ProgramImage{};
    m.presets = PresetStore{};
    m.settings = GlobalSettings{};
    m.settings.meters.levels.fill(200);
    m.settings.meters.signals.fill(100);
    m.connection = ConnectionState{};
    m.passwordEntry.fill(0);
    // The selector is rebuilt so its remembered mode returns to 1. It still points at
    // image.outputMode, whose address the assignment above does not change.
    m.modeSelector = ModeSelector(img.outputMode);

    FillDefaultProgram(img);
    // The right-hand sections were filled as copies of the left ones; so is their shadow.
    m.shadow.musicR = img.musicR;
    m.shadow.mic2 = img.mic2;
    m.modeSelector.Set(1);

    ResetSystemBlock(m.system);
    m.shadowSystem = SystemBlock{};

    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    // If the current folder cannot be read, the dialog paths are built from ".".
    SetDialogPaths(m, ec ? std::string(".") : cwd.string());

    // This runs last, so the filter objects bind to the finished default image and system block.
    if (FilterSeam* seam = m.filters.get()) {
        seam->BuildAll();
    }
}

void CommitShadow(Model& m, bool withSystem) {
    m.shadow = m.image;
    // With withSystem, the system block is committed too and the function returns before the
    // filters are re-attached. Otherwise every filter is re-attached to the image.
    if (withSystem) {
        m.shadowSystem = m.system;
        return;
    }
    if (FilterSeam* seam = m.filters.get()) {
        seam->ReloadAll();
    }
}

void CommitShadowImage(Model& m) {
    m.shadow = m.image;
}

void ReloadFilters(Model& m) {
    // The lock is taken only when there are filter objects to re-attach.
    if (m.filters != nullptr) {
        // A transport thread may be writing the next received program into the image.
        ImageLockGuard lock(m.imageLock);
        m.filters->ReloadAll();
    }
}

void SyncMusic(Model& m, bool reloadFilters) {
    // The copy also goes into the shadow, so the right side matches what the device is believed to
    // hold. The dynamic EQ curves of both sides are reloaded, since musicR's dynamic bands were
    // overwritten too.
    m.image.musicR = m.image.musicL;
    m.shadow.musicR = m.image.musicR;
    if (reloadFilters) {
        ReloadChannel(m, EQ_MUSIC_R, 0, true);
        ReloadChannel(m, EQ_DEQ_L, 0, false);
        ReloadChannel(m, EQ_DEQ_R, 0, false);
    }
}

void SyncMic(Model& m, bool reloadFilters) {
    m.image.mic2 = m.image.mic1;
    m.shadow.mic2 = m.image.mic2;
    if (reloadFilters) {
        ReloadChannel(m, EQ_MIC2, 0, true);
    }
}

void LinkOutputPair(Model& m, OutputPair pair) {
    const int left = static_cast<int>(pair);
    // Every mode's block is linked, not only the active one. Record left + 1 of block b is
    // reloaded as EqChannel 8 + left + 1 with that block.
    for (int b = 0; b < kOutputModes; ++b) {
        CopyOutputPair(m.image.out[b], left);
        m.shadow.out[b].ch[left + 1] = m.image.out[b].ch[left + 1];
        ReloadChannel(m, EQ_OUTPUT_FIRST + left + 1, b, true);
    }
}

void ApplyLinks(Model& m) {
    // Only the value 1 links; any other byte value leaves the sections apart.
    if (m.image.micSync == 1) {
        SyncMic(m, true);
    }
    if (m.image.musicSync == 1) {
        SyncMusic(m, true);
    }
    for (OutputPair p : kLinkPairs) {
        if (m.image.outputLink[LinkByte(p)] == 1) {
            LinkOutputPair(m, p);
        }
    }
}

void ApplyLinksInProgram(ProgramImage& program) {
    // The program's own sync and link bytes decide the copies, by the same rule as ApplyLinks.
    if (program.micSync == 1) {
        program.mic2 = program.mic1;
    }
    if (program.musicSync == 1) {
        program.musicR = program.musicL;
    }
    for (OutputPair p : kLinkPairs) {
        if (program.outputLink[LinkByte(p)] == 1) {
            for (OutputBlock& block : program.out) {
                CopyOutputPair(block, static_cast<int>(p));
            }
        }
    }
}

void ResetEq(Model& m, int channel) {
    ProgramImage& img = m.image;
    int block = 0;
    // The lambda captures block by reference, so the output case sets it before calling reset and
    // ReloadBand gets the active mode's block. The hz table must be at least as long as bands.
    auto reset = [&](std::span<EqBand> bands, std::span<const double> hz) {
        for (std::size_t i = 0; i < bands.size(); ++i) {
            DefaultBand(bands[i], hz[i], BAND_P);
            ReloadBand(m, channel, block, static_cast<int>(i));
        }
    };
    switch (channel) {
    case EQ_MUSIC_L:
    case EQ_MUSIC_R:
        reset((channel == EQ_MUSIC_L ? img.musicL : img.musicR).eq, kMusicBandHz);
        break;
    case EQ_MIC1:
    case EQ_MIC2:
        reset((channel == EQ_MIC1 ? img.mic1 : img.mic2).eq, kMicBandHz);
        break;
    case EQ_ECHO_A:
        reset(img.echoA.eq, kEffectBandHz);
        break;
    case EQ_ECHO_B:
        reset(img.echoB.eq, kEffectBandHz);
        break;
    case EQ_REVERB:
        reset(img.reverb.eq, kEffectBandHz);
        break;
    case EQ_DEQ_L:
    case EQ_DEQ_R: {
        MusicBlock& music = channel == EQ_DEQ_L ? img.musicL : img.musicR;
        for (std::size_t i = 0; i < kDynamicBandHz.size(); ++i) {
            DefaultBand(music.deq[i].band, kDynamicBandHz[i], BAND_P); // bytes 5..9 keep their values
            ReloadBand(m, channel, 0, static_cast<int>(i));
        }
        break;
    }
    default:
        // Only the active mode's block is reset. For example, channel 12 resets record 4 of that
        // block.
        if (channel >= EQ_OUTPUT_FIRST && channel <= EQ_OUTPUT_LAST) {
            block = m.modeSelector.Block();
            reset(img.out[block].ch[channel - EQ_OUTPUT_FIRST].eq, kOutputBandHz);
        }
        // Any channel outside 0..17 also resets nothing.
        break; // channel 7 (auxiliary reverb) resets nothing
    }
}

} // namespace kel
