#pragma once

#include <aubio/aubio.h>

// aubio's functions, resolved when first asked for. aubio brings in FFmpeg and more than a hundred
// libraries with it, whose loading would cost every start of this program (a render's and each of its
// workers') some 45 ms, for measures that only match takes.
struct AubioLibrary {
    decltype(&new_fvec) newFvec = nullptr;
    decltype(&del_fvec) delFvec = nullptr;
    decltype(&new_cvec) newCvec = nullptr;
    decltype(&del_cvec) delCvec = nullptr;
    decltype(&new_aubio_pvoc) newPvoc = nullptr;
    decltype(&aubio_pvoc_do) pvocDo = nullptr;
    decltype(&del_aubio_pvoc) delPvoc = nullptr;
    decltype(&new_aubio_mfcc) newMfcc = nullptr;
    decltype(&aubio_mfcc_do) mfccDo = nullptr;
    decltype(&del_aubio_mfcc) delMfcc = nullptr;
    decltype(&new_aubio_pitch) newPitch = nullptr;
    decltype(&aubio_pitch_set_unit) pitchSetUnit = nullptr;
    decltype(&aubio_pitch_set_silence) pitchSetSilence = nullptr;
    decltype(&aubio_pitch_do) pitchDo = nullptr;
    decltype(&aubio_pitch_get_confidence) pitchConfidence = nullptr;
    decltype(&del_aubio_pitch) delPitch = nullptr;
    decltype(&new_aubio_onset) newOnset = nullptr;
    decltype(&aubio_onset_set_silence) onsetSetSilence = nullptr;
    decltype(&aubio_onset_do) onsetDo = nullptr;
    decltype(&aubio_onset_get_last) onsetLast = nullptr;
    decltype(&del_aubio_onset) delOnset = nullptr;
    bool loaded = false;

    // The functions, loaded once for the process's life; loaded is false when the library or one of them
    // is missing.
    static const AubioLibrary& get();
};
