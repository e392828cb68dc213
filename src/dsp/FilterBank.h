// Every filter collection of the program image, and the seam through which the model reloads them.
#pragma once

#include "dsp/KTVEQ.h"
#include "model/FilterSeam.h"
#include "model/Model.h"

#include <array>

namespace kel {

// Every filter collection of one model's working image; their filters write through its edit path.
class FilterBank final : public FilterSeam {
  public:
    explicit FilterBank(Model& model) : m_model(model) {}

    static constexpr int kCollectionCount = 8 + kOutputModes * kOutputRecords + 2; // 34

    void BuildAll() override;
    void ReloadAll() override;
    void ReloadChannel(int channel, int outputBlock, bool crossovers) override;
    void ReloadBand(int channel, int outputBlock, int band) override;

    // The collection of an EqChannel; outputBlock 0..2 picks the mode for channels 8..15.
    // Null for a channel or block that does not exist.
    CKTVEQ* Find(int eqChannel, int outputBlock);
    // As Find, for a valid channel and block (asserted).
    CKTVEQ& Collection(int eqChannel, int outputBlock);
    // Channels 8..15 in the block the ModeSelector picks.
    CKTVEQ& ActiveCollection(int eqChannel);

    // All collections: channels 0..7, the 24 output collections block by block, then 16 and 17.
    std::array<CKTVEQ*, kCollectionCount> All();

  private:
    Model& m_model;
    std::array<CKTVEQ, 8> m_inputs;                                         // channels 0..7
    std::array<std::array<CKTVEQ, kOutputRecords>, kOutputModes> m_outputs; // [block][record]
    std::array<CKTVEQ, 2> m_dynamic;                                        // channels 16, 17
};

// Gives the model a filter bank, which its section operations then reload; call before ResetModel.
FilterBank& InstallFilterBank(Model& model);
// The model's filter bank; null when none was installed.
FilterBank* FilterBankOf(Model& model);

} // namespace kel
