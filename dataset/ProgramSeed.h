#pragma once

// The seed of one draw of a run: program i's attempt a of run seed S always gets the same seed, whatever
// the shard, the order or the number of processes. The three numbers are mixed by the SplitMix64 finaliser
// and the low 31 bits kept, so neighbouring programs get unrelated sequences.
class ProgramSeed {
public:
    static int derive(int runSeed, int program, int attempt);
};
