/*
 * Looks up aubio's functions at run time: the first call of get loads the library and fills a
 * static table of pointers that later calls share. Callers must find loaded true before using a
 * pointer, since a failure leaves some or all of them null.
 */
#include "render/AubioLibrary.h"

#include <QLibrary>

namespace {
constexpr int kAubioMajorVersion = 5;

// Function is deduced from the field passed in, so the address gets the type aubio's header
// declares.
template <typename Function> bool resolve(QLibrary& library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(library.resolve(name));
    return *function != nullptr;
}
} // namespace

const AubioLibrary& AubioLibrary::get() {
    // The initialiser runs once even under concurrent first calls, so a failed load is kept, not
    // retried.
    static const AubioLibrary functions = [] {
        AubioLibrary a;
        QLibrary library(QStringLiteral("aubio"), kAubioMajorVersion);
        // The chain stops at the first failure, leaving the later pointers null; loaded is true
        // only when every name resolved.
        a.loaded =
            library.load() && resolve(library, "new_fvec", &a.newFvec) &&
            resolve(library, "del_fvec", &a.delFvec) && resolve(library, "new_cvec", &a.newCvec) &&
            resolve(library, "del_cvec", &a.delCvec) && resolve(library, "new_aubio_pvoc", &a.newPvoc) &&
            resolve(library, "aubio_pvoc_do", &a.pvocDo) && resolve(library, "del_aubio_pvoc", &a.delPvoc) &&
            resolve(library, "new_aubio_mfcc", &a.newMfcc) && resolve(library, "aubio_mfcc_do", &a.mfccDo) &&
            resolve(library, "del_aubio_mfcc", &a.delMfcc) &&
            resolve(library, "new_aubio_pitch", &a.newPitch) &&
            resolve(library, "aubio_pitch_set_unit", &a.pitchSetUnit) &&
            resolve(library, "aubio_pitch_set_silence", &a.pitchSetSilence) &&
            resolve(library, "aubio_pitch_do", &a.pitchDo) &&
            resolve(library, "aubio_pitch_get_confidence", &a.pitchConfidence) &&
            resolve(library, "del_aubio_pitch", &a.delPitch) &&
            resolve(library, "new_aubio_onset", &a.newOnset) &&
            resolve(library, "aubio_onset_set_silence", &a.onsetSetSilence) &&
            resolve(library, "aubio_onset_do", &a.onsetDo) &&
            resolve(library, "aubio_onset_get_last", &a.onsetLast) &&
            resolve(library, "del_aubio_onset", &a.delOnset);
        // The library stays loaded: QLibrary's destructor does not unload it.
        return a;
    }();
    return functions;
}
