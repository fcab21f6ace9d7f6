"""Fetches real recognisers from the model hub and converts them for asrd and phonemed.

Run by scripts/models/fetch-real-models in the conversions' own environment. Each result lives in
a folder of its own under --cache with a "source.json" written last, naming the hub revision it was
made from: a folder that has one is complete, and a run that finds it contacts nothing.
"""

import argparse
import errno
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import warnings
from pathlib import Path

# What asrd and phonemed load: the ggml file's name per size, and the phoneme bundle's files.
WHISPER_REPOS = {"tiny": "openai/whisper-tiny", "base": "openai/whisper-base", "small": "openai/whisper-small"}
PHONEME_REPO = "facebook/wav2vec2-base-960h"
# Bumped when a conversion changes, so that cached results made the old way are made again.
CONVERSION_VERSION = 1


class HubUnavailable(Exception):
    pass


def log(text):
    print(f"fetch-real-models: {text}", file=sys.stderr, flush=True)


def download(repo, patterns):
    from huggingface_hub import snapshot_download

    try:
        return Path(snapshot_download(repo, allow_patterns=patterns))
    except Exception as error:
        # A full or unwritable disk is this machine's failure, not the hub's absence.
        if isinstance(error, OSError) and error.errno in (errno.ENOSPC, errno.EDQUOT, errno.EACCES, errno.EROFS):
            raise
        # The hub's errors and the network's alike: no model from here, said on one line.
        first = str(error).strip().splitlines()
        raise HubUnavailable(f"{repo}: {type(error).__name__}: {first[0] if first else ''}") from error


def done(folder):
    try:
        source = json.loads((folder / "source.json").read_text())
    except (OSError, ValueError):
        return None
    return source if source.get("conversion") == CONVERSION_VERSION else None


def finish(staging, folder, source):
    (staging / "source.json").write_text(json.dumps(source, indent=1, sort_keys=True) + "\n")
    if folder.exists():
        shutil.rmtree(folder)
    staging.rename(folder)


def mel_filters_repo(snapshot, into):
    """The converter reads the mel filters from the openai/whisper source's assets; the same
    filters (Slaney-scaled, 80 or 128 bands over 201 bins) are the hub checkpoint's own feature
    extractor's, so they are written where the converter looks, in a folder of ours."""
    import numpy as np
    from transformers import WhisperFeatureExtractor

    extractor = WhisperFeatureExtractor.from_pretrained(snapshot)
    filters = np.asarray(extractor.mel_filters, dtype=np.float32).T  # (bands, bins)
    assets = into / "whisper" / "assets"
    assets.mkdir(parents=True)
    np.savez_compressed(assets / "mel_filters.npz", **{f"mel_{filters.shape[0]}": filters})
    return into


def whisper(size, cache, whisper_cpp, timings):
    repo = WHISPER_REPOS[size]
    folder = cache / f"whisper-{size}"
    if source := done(folder):
        return folder / f"ggml-{size}.bin", source
    log(f"fetching {repo}")
    started = time.monotonic()
    snapshot = download(
        repo, ["config.json", "vocab.json", "added_tokens.json", "preprocessor_config.json", "model.safetensors"]
    )
    timings[f"whisper-{size} fetch"] = round(time.monotonic() - started, 1)
    log(f"converting {repo} to ggml")
    started = time.monotonic()
    cache.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=cache, prefix=".whisper-") as scratch:
        scratch = Path(scratch)
        staging = scratch / "out"
        staging.mkdir()
        mel = mel_filters_repo(snapshot, scratch / "openai-whisper")
        converter = whisper_cpp / "models" / "convert-h5-to-ggml.py"
        command = [sys.executable, str(converter), str(snapshot), str(mel), str(staging)]
        with open(staging / "convert.log", "w") as out:
            if subprocess.run(command, stdout=out, stderr=subprocess.STDOUT).returncode != 0:
                sys.exit(f"fetch-real-models: the conversion of {repo} failed: {staging / 'convert.log'}")
        (staging / "ggml-model.bin").rename(staging / f"ggml-{size}.bin")
        source = {
            "repo": repo,
            "revision": snapshot.name,
            "conversion": CONVERSION_VERSION,
            "command": " ".join(["python", "models/convert-h5-to-ggml.py", "<snapshot>", "<mel filters>", "<out>"]),
        }
        finish(staging, folder, source)
    timings[f"whisper-{size} convert"] = round(time.monotonic() - started, 1)
    return folder / f"ggml-{size}.bin", source


def export_onnx(model, path, half):
    import torch

    class Logits(torch.nn.Module):
        def __init__(self, ctc):
            super().__init__()
            self.ctc = ctc

        def forward(self, input_values):
            return self.ctc(input_values).logits

    dtype = torch.float16 if half else torch.float32
    wrapper = Logits(model.to(dtype)).eval()
    example = torch.zeros(1, 16000, dtype=dtype)
    with torch.no_grad():
        # The TorchScript exporter: one file, the names phonemed runs by, any batch and length.
        torch.onnx.export(
            wrapper,
            (example,),
            str(path),
            input_names=["input_values"],
            output_names=["logits"],
            dynamic_axes={"input_values": {0: "batch", 1: "samples"}, "logits": {0: "batch", 1: "frames"}},
            opset_version=17,
            dynamo=False,
        )


def phoneme(cache, timings):
    bundles = {p: cache / f"wav2vec2-base-960h.onnx.{p}" for p in ("fp32", "fp16")}
    sources = {p: done(b) for p, b in bundles.items()}
    if all(sources.values()):
        return bundles, sources["fp32"]
    log(f"fetching {PHONEME_REPO}")
    started = time.monotonic()
    snapshot = download(PHONEME_REPO, ["config.json", "vocab.json", "preprocessor_config.json", "model.safetensors"])
    timings["wav2vec2-base-960h fetch"] = round(time.monotonic() - started, 1)
    import torch
    from transformers import Wav2Vec2ForCTC

    torch.set_num_threads(max(1, min(4, os.cpu_count() or 1)))
    cache.mkdir(parents=True, exist_ok=True)
    for precision, folder in bundles.items():
        if sources[precision]:
            continue
        log(f"exporting {PHONEME_REPO} to ONNX in {precision}")
        started = time.monotonic()
        model = Wav2Vec2ForCTC.from_pretrained(snapshot).eval()
        with tempfile.TemporaryDirectory(dir=cache, prefix=".wav2vec2-") as scratch:
            staging = Path(scratch) / "out"
            staging.mkdir()
            export_onnx(model, staging / "model.onnx", precision == "fp16")
            # The tokenizer's map of token to id, which phonemed reads as the vocabulary.
            shutil.copyfile(snapshot / "vocab.json", staging / "vocab.json")
            sources[precision] = {
                "repo": PHONEME_REPO,
                "revision": snapshot.name,
                "conversion": CONVERSION_VERSION,
                "precision": precision,
            }
            finish(staging, folder, sources[precision])
        timings[f"wav2vec2-base-960h {precision} export"] = round(time.monotonic() - started, 1)
    return bundles, sources["fp32"]


def user_hub_cache():
    """The hub cache the App and asrd read: $HF_HUB_CACHE, else $HF_HOME/hub, else ~/.cache/huggingface/hub."""
    if os.environ.get("HF_HUB_CACHE", "").strip():
        return Path(os.environ["HF_HUB_CACHE"].strip())
    if os.environ.get("HF_HOME", "").strip():
        return Path(os.environ["HF_HOME"].strip()) / "hub"
    return Path.home() / ".cache" / "huggingface" / "hub"


def install_whisper(model, size, hub):
    """Where the App puts a downloaded speech model, and asrd looks for the variant's folder."""
    folder = hub / "models--ggerganov--whisper.cpp" / "snapshots" / "runtime-download" / f"openai_whisper-{size}"
    folder.mkdir(parents=True, exist_ok=True)
    target = folder / model.name
    if not target.exists():
        shutil.copyfile(model, target.with_suffix(".part"))
        target.with_suffix(".part").rename(target)
    return target


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cache", type=Path, required=True)
    parser.add_argument("--whisper-cpp", type=Path, required=True)
    parser.add_argument("--whisper", choices=sorted(WHISPER_REPOS), default="tiny")
    parser.add_argument("--install-whisper", action="store_true")
    args = parser.parse_args()
    user_hub = user_hub_cache()
    # The hub's files stay in the build cache beside what is made of them, whoever runs this.
    os.environ["HF_HUB_CACHE"] = str(args.cache / "hub")
    os.environ.setdefault("HF_HUB_DISABLE_TELEMETRY", "1")
    # One line per step on standard error, not the libraries' progress bars and load reports.
    os.environ.setdefault("HF_HUB_DISABLE_PROGRESS_BARS", "1")
    os.environ.setdefault("TRANSFORMERS_VERBOSITY", "error")
    warnings.simplefilter("ignore")
    timings = {}
    try:
        model, whisper_source = whisper(args.whisper, args.cache, args.whisper_cpp, timings)
        bundles, phoneme_source = phoneme(args.cache, timings)
    except HubUnavailable as error:
        log(f"the model hub cannot be reached or does not serve a model ({error})")
        return 3
    result = {
        "whisper": {"variant": args.whisper, "model": str(model), **whisper_source},
        "phoneme": {**{p: str(b) for p, b in bundles.items()}, **phoneme_source},
        "seconds": timings,
    }
    result["phoneme"].pop("precision", None)
    if args.install_whisper:
        result["whisper"]["installed"] = str(install_whisper(model, args.whisper, user_hub))
    print(json.dumps(result, sort_keys=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
