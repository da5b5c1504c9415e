#!/usr/bin/env bash
# Joins the shards that dataset.sbatch wrote into DIR/shard-K into DIR/dataset:
#   sbatch --dependency=afterok:JOB packaging/slurm/merge.sbatch DIR
# A shard that is missing or not whole is refused by name; resume its array task, then merge again.
# OXLUMEN_BATCH names the tool when it is not oxlumen-batch on PATH.
#SBATCH --job-name=oxlumen-merge
set -euo pipefail

[ $# -eq 1 ] || { echo "merge.sbatch: usage: sbatch merge.sbatch DIR" >&2; exit 2; }
dir=$1
shopt -s nullglob
shards=("$dir"/shard-*)
[ ${#shards[@]} -gt 0 ] || { echo "merge.sbatch: $dir holds no shard-K folder" >&2; exit 2; }
exec "${OXLUMEN_BATCH:-oxlumen-batch}" dataset --merge -o "$dir/dataset" "${shards[@]}"
