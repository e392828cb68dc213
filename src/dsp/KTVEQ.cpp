// CKTVEQ: building a channel's filters on its records, reloading them, and summing their responses.
#include "dsp/KTVEQ.h"

#include <cassert>

namespace kel {

CFilter& CKTVEQ::Append() {
    // Each filter lives on the heap, so its address survives the vector growing.
    return *m_filters.emplace_back(std::make_unique<CFilter>());
}

void CKTVEQ::Build(Model* editPath, int n, EqBand* firstBand, FilterRecord* highPass, FilterRecord* lowPass) {
    // Clearing destroys the previous filters, so any pointers held elsewhere to them are no longer
    // valid after a rebuild.
    m_filters.clear();
    // The extra two slots hold the high-pass and low-pass, so appending them never reallocates.
    m_filters.reserve(static_cast<std::size_t>(n) + 2);
    m_bandCount = n;
    m_highPassIndex = -1;
    m_lowPassIndex = -1;
    // Band i sits on record firstBand + i and is numbered from 1. With n = 5, the bands take
    // indexes 0..4, the high-pass 5 and the low-pass 6.
    for (int i = 0; i < n; ++i) {
        CFilter& f = Append();
        f.SetNumber(i + 1);
        f.SetEditPath(editPath);
        f.AttachBand(firstBand + i);
    }
    if (highPass) {
        CFilter& f = Append();
        f.SetType(FT_HIGHPASS);
        f.SetEditPath(editPath);
        f.AttachCrossover(highPass);
        m_highPassIndex = n;
    }
    if (lowPass) {
        CFilter& f = Append();
        f.SetType(FT_LOWPASS);
        f.SetEditPath(editPath);
        f.AttachCrossover(lowPass);
        m_lowPassIndex = n + 1;
    }
    ApplyPlotRect();
}

// Dynamic collections have no crossovers, so both crossover indexes stay -1 and every element
// counts as a band.
void CKTVEQ::BuildDynamic(Model* editPath, DynamicEqBand* firstBand) {
    m_filters.clear();
    m_bandCount = kDynamicBands;
    m_highPassIndex = -1;
    m_lowPassIndex = -1;
    for (int i = 0; i < kDynamicBands; ++i) {
        CFilter& f = Append();
        f.SetNumber(i + 1);
        f.SetRestrictedGain(true);
        f.SetEditPath(editPath);
        f.AttachBand(&firstBand[i].band);
    }
    ApplyPlotRect();
}

// A rebuilt collection keeps the plot size the graph gave it.
void CKTVEQ::ApplyPlotRect() {
    // A collection that never received a plot size keeps zero sizes and skips re-applying them.
    if (m_plotWidth > 0 || m_plotHeight > 0) {
        SetPlotRect({0, 0, m_plotWidth, m_plotHeight});
    }
}

void CKTVEQ::Reload(bool crossovers) {
    // Elements past m_bandCount are the crossovers. For example, with 5 bands and both crossovers,
    // Reload(false) reloads indexes 0..4 and leaves 5 and 6 alone.
    for (int i = 0; i < GetSize(); ++i) {
        if (i < m_bandCount || crossovers) {
            At(i).Reload();
        }
    }
}

void CKTVEQ::ReloadBand(int band) {
    // Out-of-range band numbers trip the assertion in debug builds and are ignored otherwise.
    assert(band >= 0 && band < m_bandCount);
    if (band >= 0 && band < m_bandCount) {
        At(band).Reload();
    }
}

void CKTVEQ::SetPlotRect(const Rect& rect) {
    // The x positions depend only on the width and the fixed frequency grid, so they are computed
    // here; SumCurve recomputes only y.
    m_plotHeight = rect.Height();
    m_plotWidth = rect.Width();
    for (int i = 0; i < kGridSize; ++i) {
        m_sumCurve[i].x = static_cast<float>(FreqToXf(FrequencyGrid[i], m_plotWidth) + kPlotLeft);
    }
    for (auto& f : m_filters) {
        f->SetPlotRect(rect);
    }
}

ResponseDb CKTVEQ::SumDb() const {
    ResponseDb sum{};
    // Adding dB values combines the elements as a cascade, because linear gains multiply.
    // Crossovers are included in the sum.
    for (const auto& f : m_filters) {
        const ResponseDb& db = f->ResponseDbValues();
        for (int i = 0; i < kGridSize; ++i) {
            sum[i] += db[i];
        }
    }
    return sum;
}

void CKTVEQ::SumCurve() {
    const ResponseDb sum = SumDb();
    for (int i = 0; i < kGridSize; ++i) {
        // The heights use m_plotHeight from the last SetPlotRect, so the plot size should be set
        // before this is called.
        m_sumCurve[i].y = static_cast<float>(GainToY(sum[i], m_plotHeight) + kPlotTop);
    }
}

CFilter* CKTVEQ::GetHighPass() const {
    // Both the index and the element's type are checked, so an index that points at a band does
    // not count as a crossover.
    const bool present =
        m_highPassIndex >= 0 && m_highPassIndex < GetSize() && At(m_highPassIndex).Type() == FT_HIGHPASS;
    assert(present && "collection without a high-pass");
    return present ? &At(m_highPassIndex) : nullptr;
}

CFilter* CKTVEQ::GetLowPass() const {
    const bool present =
        m_lowPassIndex >= 0 && m_lowPassIndex < GetSize() && At(m_lowPassIndex).Type() == FT_LOWPASS;
    assert(present && "collection without a low-pass");
    return present ? &At(m_lowPassIndex) : nullptr;
}

} // namespace kel
