#!/usr/bin/python3
"""Peer for the vectorization timing: scikit-image skeletonize on a 1-bit sheet.

Usage: skeletonize_peer.py SHEET.bmp
Loads the bitmap (ink = dark pixels), skeletonizes it and prints one line:
"load S skeletonize S pixels N".
"""
import sys
import time

import numpy as np
from PIL import Image
from skimage.morphology import skeletonize


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: skeletonize_peer.py SHEET.bmp")
    t0 = time.perf_counter()
    ink = np.asarray(Image.open(sys.argv[1]).convert("L")) < 128
    t1 = time.perf_counter()
    skel = skeletonize(ink)
    t2 = time.perf_counter()
    print("load %.3f skeletonize %.3f pixels %d" % (t1 - t0, t2 - t1, int(skel.sum())))


if __name__ == "__main__":
    main()
