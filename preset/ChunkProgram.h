#pragma once

// Which of a chunk plug-in's programs receives the values of the program numbered number. Some plug-ins
// (amsynth) ignore a new program name and write the chunk of their unnamed start-up program so that it loads
// back wrong; the programs they hold are named, so the values go into one of them, made current first, as a
// bank makes each of its own. A number beyond the plug-in's programs wraps round them; a plug-in with a
// single program (or none) is given none, and its current program takes the values.
class ChunkProgram {
public:
    // The program to make current and name, or -1 for none.
    static int forNumber(int number, int programs) {
        if (number >= 0 && number < programs)
            return number;
        return programs > 1 && number >= 0 ? number % programs : -1;
    }
};
