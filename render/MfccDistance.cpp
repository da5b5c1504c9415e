#include "render/MfccDistance.h"

#include "render/AubioLibrary.h"
#include "render/SpectralDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
constexpr smpl_t kMagnitudeFloor = 1e-10f;

// The coefficients of every hop of samples, one frame after another; empty when aubio cannot be loaded.
std::vector<float> coefficients(const QVector<float>& samples, int rate) {
    const AubioLibrary& a = AubioLibrary::get();
    if (!a.loaded)
        return {};
    aubio_pvoc_t* pvoc = a.newPvoc(MfccDistance::kFrame, MfccDistance::kHop);
    aubio_mfcc_t* mfcc =
        a.newMfcc(MfccDistance::kFrame, MfccDistance::kFilters, MfccDistance::kCoefficients, uint_t(rate));
    fvec_t* hop = a.newFvec(MfccDistance::kHop);
    cvec_t* spectrum = a.newCvec(MfccDistance::kFrame);
    fvec_t* out = a.newFvec(MfccDistance::kCoefficients);
    std::vector<float> all;
    if (pvoc != nullptr && mfcc != nullptr && hop != nullptr && spectrum != nullptr && out != nullptr) {
        // The phase vocoder slides its window by one hop per call; the last hop is padded with silence.
        for (int start = 0; start < samples.size(); start += MfccDistance::kHop) {
            for (int i = 0; i < MfccDistance::kHop; ++i)
                hop->data[i] = start + i < samples.size() ? samples.at(start + i) : 0.0f;
            a.pvocDo(pvoc, hop, spectrum);
            // Silence would give mel energies of 0, whose logarithm is -infinity (or flushed to it where a
            // plug-in loaded in this process set denormals to zero): a floor far below hearing keeps them
            // finite.
            for (uint_t i = 0; i < spectrum->length; ++i)
                spectrum->norm[i] = std::max(spectrum->norm[i], kMagnitudeFloor);
            a.mfccDo(mfcc, spectrum, out);
            all.insert(all.end(), out->data, out->data + MfccDistance::kCoefficients);
        }
    }
    if (out != nullptr)
        a.delFvec(out);
    if (spectrum != nullptr)
        a.delCvec(spectrum);
    if (hop != nullptr)
        a.delFvec(hop);
    if (mfcc != nullptr)
        a.delMfcc(mfcc);
    if (pvoc != nullptr)
        a.delPvoc(pvoc);
    return all;
}
} // namespace

double MfccDistance::between(const RenderedAudio& reference, const RenderedAudio& candidate) {
    RenderedAudio a;
    RenderedAudio b;
    SpectralDistance::comparable(reference, candidate, &a, &b);
    if (a.channels.isEmpty() || a.frames() == 0 || a.rate <= 0)
        return std::numeric_limits<double>::infinity();
    double total = 0.0;
    for (int c = 0; c < a.channels.size(); ++c) {
        const std::vector<float> x = coefficients(a.channels.at(c), a.rate);
        const std::vector<float> y = coefficients(b.channels.at(c), a.rate);
        if (x.empty() || x.size() != y.size())
            return std::numeric_limits<double>::infinity();
        double sum = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            sum += std::fabs(double(x[i]) - double(y[i]));
        total += sum / double(x.size());
    }
    return total / a.channels.size();
}
