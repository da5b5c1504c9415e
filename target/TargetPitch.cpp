#include "target/TargetPitch.h"

#include "render/AubioLibrary.h"

#include <algorithm>
#include <vector>

namespace {
// yin, as fast: aubio 0.4.9's yinfft reports a confidence of 0 for mid-range notes, however clear, and reads
// low notes some cents sharp.
constexpr const char* kMethod = "yinfast";
// Frames quieter than this under the loudest one are not asked for a pitch.
constexpr smpl_t kSilenceDb = -70.0f;
} // namespace

TargetPitch TargetPitch::of(const QVector<float>& mono, int rate, int from, int to, int hopSize) {
    TargetPitch found;
    const AubioLibrary& a = AubioLibrary::get();
    if (!a.loaded)
        return found;
    aubio_pitch_t* pitch = a.newPitch(kMethod, kWindow, uint_t(hopSize), uint_t(rate));
    fvec_t* hop = a.newFvec(uint_t(hopSize));
    fvec_t* out = a.newFvec(1);
    std::vector<double> confident;
    int asked = 0;
    if (pitch != nullptr && hop != nullptr && out != nullptr) {
        a.pitchSetUnit(pitch, "midi");
        a.pitchSetSilence(pitch, kSilenceDb);
        // aubio's window reaches kWindow back from each hop: its estimates count once half of it holds
        // the stretch.
        for (int at = from; at < to; at += hopSize) {
            for (int i = 0; i < hopSize; ++i)
                hop->data[i] = at + i < to ? mono.at(at + i) : 0.0f;
            a.pitchDo(pitch, hop, out);
            if (at + hopSize < from + kWindow / 2)
                continue;
            ++asked;
            if (out->data[0] > 0.0f && a.pitchConfidence(pitch) >= kConfident)
                confident.push_back(out->data[0]);
        }
    }
    if (out != nullptr)
        a.delFvec(out);
    if (hop != nullptr)
        a.delFvec(hop);
    if (pitch != nullptr)
        a.delPitch(pitch);
    if (asked == 0 || confident.empty())
        return found;
    std::nth_element(confident.begin(), confident.begin() + long(confident.size() / 2), confident.end());
    found.midi = confident[confident.size() / 2];
    found.confidentShare = double(confident.size()) / asked;
    found.clarity = found.confidentShare >= kClearShare  ? Clarity::Clearly
                    : found.confidentShare >= kWeakShare ? Clarity::Weakly
                                                         : Clarity::Unpitched;
    return found;
}
