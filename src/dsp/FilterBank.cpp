// The filter bank: one collection per EQ curve of the working image, bound by ResetModel.
#include "dsp/FilterBank.h"

#include "model/Model.h"

#include <cassert>

namespace kel {

// Each collection's filters hold pointers to records inside m_model.image, so the image must
// outlive the bank. Input channels get their band count by kind: music, mic or effect. Every
// output record of every mode block gets kOutputBands. The two dynamic collections sit on the
// music channels' dynamic-EQ records.
void FilterBank::BuildAll() {
    ProgramImage& img = m_model.image;
    m_inputs[EQ_MUSIC_L].Build(&m_model, kMusicBands, img.musicL.eq, &img.musicL.hpf, &img.musicL.lpf);
    m_inputs[EQ_MUSIC_R].Build(&m_model, kMusicBands, img.musicR.eq, &img.musicR.hpf, &img.musicR.lpf);
    m_inputs[EQ_MIC1].Build(&m_model, kMicBands, img.mic1.eq, &img.mic1.hpf, &img.mic1.lpf);
    m_inputs[EQ_MIC2].Build(&m_model, kMicBands, img.mic2.eq, &img.mic2.hpf, &img.mic2.lpf);
    m_inputs[EQ_ECHO_A].Build(&m_model, kEffectBands, img.echoA.eq, &img.echoA.hpf, &img.echoA.lpf);
    m_inputs[EQ_ECHO_B].Build(&m_model, kEffectBands, img.echoB.eq, &img.echoB.hpf, &img.echoB.lpf);
    m_inputs[EQ_REVERB].Build(&m_model, kEffectBands, img.reverb.eq, &img.reverb.hpf, &img.reverb.lpf);
    m_inputs[EQ_AUX_REVERB].Build(&m_model, kEffectBands, img.auxReverb.eq, &img.auxReverb.hpf, &img.auxReverb.lpf);
    // The outputs are filled as [block][record], the layout that Find indexes with outputBlock and
    // eqChannel - EQ_OUTPUT_FIRST.
    for (int b = 0; b < kOutputModes; ++b) {
        for (int r = 0; r < kOutputRecords; ++r) {
            OutputChannel& ch = img.out[b].ch[r];
            m_outputs[b][r].Build(&m_model, kOutputBands, ch.eq, &ch.hpf, &ch.lpf);
        }
    }
    m_dynamic[0].BuildDynamic(&m_model, img.musicL.deq);
    m_dynamic[1].BuildDynamic(&m_model, img.musicR.deq);
}

void FilterBank::ReloadAll() {
    // Passing true means the high-pass and low-pass records are re-read along with the bands.
    for (CKTVEQ* c : All()) {
        c->Reload(true);
    }
}

void FilterBank::ReloadChannel(int channel, int outputBlock, bool crossovers) {
    // An unknown channel, or an output channel with an out-of-range block, reloads nothing and
    // reports nothing.
    if (CKTVEQ* c = Find(channel, outputBlock)) {
        c->Reload(crossovers);
    }
}

void FilterBank::ReloadBand(int channel, int outputBlock, int band) {
    if (CKTVEQ* c = Find(channel, outputBlock)) {
        c->ReloadBand(band);
    }
}

CKTVEQ* FilterBank::Find(int eqChannel, int outputBlock) {
    // Find only reads outputBlock for output channels; input and dynamic channels ignore it. For
    // example, channel EQ_OUTPUT_FIRST + 3 with outputBlock 2 gives m_outputs[2][3].
    if (eqChannel >= EQ_MUSIC_L && eqChannel <= EQ_AUX_REVERB) {
        return &m_inputs[eqChannel];
    }
    if (eqChannel >= EQ_OUTPUT_FIRST && eqChannel <= EQ_OUTPUT_LAST) {
        if (outputBlock < 0 || outputBlock >= kOutputModes) {
            return nullptr;
        }
        return &m_outputs[outputBlock][eqChannel - EQ_OUTPUT_FIRST];
    }
    if (eqChannel == EQ_DEQ_L || eqChannel == EQ_DEQ_R) {
        // EQ_DEQ_L maps to m_dynamic[0]; EQ_DEQ_R maps to EQ_DEQ_R - EQ_DEQ_L, which is index 1
        // for the header's channels 16 and 17.
        return &m_dynamic[eqChannel - EQ_DEQ_L];
    }
    return nullptr;
}

CKTVEQ& FilterBank::Collection(int eqChannel, int outputBlock) {
    CKTVEQ* c = Find(eqChannel, outputBlock);
    // When assertions are compiled out, an unknown channel falls back to the music-left
    // collection, so a reference is still returned.
    assert(c && "no such EQ channel");
    return c ? *c : m_inputs[EQ_MUSIC_L];
}

CKTVEQ& FilterBank::ActiveCollection(int eqChannel) {
    // Only output channels depend on the block; for other channels Find ignores it.
    int block = m_model.modeSelector.Block();
    if (block < 0 || block >= kOutputModes) {
        block = 0; // an OutputMode byte the device does not know: the Sing block, as in "Auto"
    }
    return Collection(eqChannel, block);
}

std::array<CKTVEQ*, FilterBank::kCollectionCount> FilterBank::All() {
    // n counts 8 inputs, then kOutputModes * kOutputRecords outputs, then 2 dynamic collections,
    // so it ends exactly at kCollectionCount.
    std::array<CKTVEQ*, kCollectionCount> all{};
    std::size_t n = 0;
    for (CKTVEQ& c : m_inputs) {
        all[n++] = &c;
    }
    for (auto& block : m_outputs) {
        for (CKTVEQ& c : block) {
            all[n++] = &c;
        }
    }
    for (CKTVEQ& c : m_dynamic) {
        all[n++] = &c;
    }
    return all;
}

FilterBank& InstallFilterBank(Model& model) {
    // The reference is taken before the move; moving the unique_ptr transfers ownership without
    // moving the bank, so the reference stays valid while model.filters holds it.
    auto bank = std::make_unique<FilterBank>(model);
    FilterBank& installed = *bank;
    model.filters = std::move(bank);
    return installed;
}

FilterBank* FilterBankOf(Model& model) {
    // This is null both when filters is empty and when it holds another FilterSeam implementation.
    return dynamic_cast<FilterBank*>(model.filters.get());
}

} // namespace kel
