"""The benchmark corpus the bench scripts share: made by make_bench_corpus
(from the benchmarks' build folder) when its manifest is missing, and read
from that manifest, a tab-separated line per file (name relative to the
corpus, group, container, raw size, stored ranges)."""

import os
import subprocess


def manifest_rows(build, corpus, large=False):
    """The manifest's rows as lists of fields, the corpus made first when
    its manifest is missing."""
    manifest = os.path.join(corpus, "manifest.tsv")
    if not os.path.exists(manifest):
        maker = os.path.abspath(os.path.join(build, "bench", "make_bench_corpus"))
        print(f"generating the corpus in {corpus} ...", flush=True)
        subprocess.run([maker] + (["--large"] if large else []) + [corpus], check=True, stdout=subprocess.DEVNULL)
    with open(manifest) as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]
