#!/usr/bin/env bash
# One shard of an oxlumen-batch dataset per array task:
#   sbatch --array=0-(N-1) packaging/slurm/dataset.sbatch LIBRARY DIR --count C --seed S [dataset options]
# writes shard K of N (K = SLURM_ARRAY_TASK_ID, N = SLURM_ARRAY_TASK_COUNT) into DIR/shard-K, on as many
# workers as the task has processors. Submitting the same array again resumes it: whole shards end at once,
# a cut one goes on from its own run.json. Merge them once all are whole:
#   sbatch --dependency=afterok:JOB packaging/slurm/merge.sbatch DIR
# OXLUMEN_BATCH names the tool when it is not oxlumen-batch on PATH.
#SBATCH --job-name=oxlumen-dataset
#SBATCH --requeue
set -euo pipefail

fail() {
  echo "dataset.sbatch: $*" >&2
  exit 2
}
[ $# -ge 2 ] || fail "usage: sbatch --array=0-(N-1) dataset.sbatch LIBRARY DIR --count C --seed S [options]"
[ -n "${SLURM_ARRAY_TASK_ID:-}" ] && [ -n "${SLURM_ARRAY_TASK_COUNT:-}" ] ||
  fail "submit it as an array job: sbatch --array=0-(N-1)"
[ "${SLURM_ARRAY_TASK_MIN:-0}" = 0 ] && [ "$SLURM_ARRAY_TASK_ID" -lt "$SLURM_ARRAY_TASK_COUNT" ] ||
  fail "the array must count from 0 to N-1 (--array=0-$((SLURM_ARRAY_TASK_COUNT - 1)))"
library=$1
dir=$2
shift 2
# Every shard must draw from the same seed: without one, each task would take the time it starts at.
seeded=0
for argument in "$@"; do
  case "$argument" in --seed | --seed=*) seeded=1 ;; esac
done
[ "$seeded" = 1 ] || fail "give --seed S, the same for every shard"

mkdir -p -- "$dir"
exec "${OXLUMEN_BATCH:-oxlumen-batch}" dataset "$library" -o "$dir/shard-$SLURM_ARRAY_TASK_ID" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" "$@"
