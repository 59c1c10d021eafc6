#!/usr/bin/python3
"""Draws the pedal's 37 PNG images into a folder.

    generate_artwork.py OUT_DIR [--jobs N] [--only NAME ...]

Every image is drawn from a vector and per-pixel description with fixed seeds, and written as
an 8-bit RGBA PNG with no time stamp, so two runs give identical bytes. resources/images holds
the committed output; the test suite regenerates into a temporary folder and compares.

Needs Debian's python3-numpy and python3-cairo.
"""

import argparse
import os
import sys
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import artlib  # noqa: E402
import controls  # noqa: E402
import emblems  # noqa: E402
import panel  # noqa: E402

# file name -> (drawing function, arguments, expected width, expected height)
IMAGES = {
    "asset_button_loop.png": (controls.button, ("loop",), 73, 73),
    "asset_button_play.png": (controls.button, ("play",), 73, 73),
    "asset_eye.png": (emblems.eye, (), 470, 370),
    "asset_footswitch.png": (controls.footswitch, (), 117, 117),
    "asset_knob_L.png": (controls.knob, (159, 40, 0.0), 159, 159),
    "asset_knob_S.png": (controls.knob, (71, 24, 3.2), 71, 71),
    "galaxy_plate.png": (panel.galaxy_plate, None, 2560, 1582),
    "eye_halo_1x.png": (emblems.halo, (1,), 1000, 1000),
    "eye_halo_2x.png": (emblems.halo, (2,), 2000, 2000),
    "eye_pupil_glow_1x.png": (emblems.pupil_glow, (1,), 470, 370),
    "eye_pupil_glow_2x.png": (emblems.pupil_glow, (2,), 940, 740),
    "frame_corner_1x.png": (panel.frame_corner, (1,), 64, 64),
    "frame_corner_2x.png": (panel.frame_corner, (2,), 128, 128),
    "frame_finial_1x.png": (panel.frame_finial, (1,), 32, 32),
    "frame_finial_2x.png": (panel.frame_finial, (2,), 64, 64),
    "bat_left_1x.png": (controls.bat, ("left", 1), 112, 46),
    "bat_left_2x.png": (controls.bat, ("left", 2), 224, 93),
    "bat_right_1x.png": (controls.bat, ("right", 1), 112, 46),
    "bat_right_2x.png": (controls.bat, ("right", 2), 224, 93),
    "enclosure_1x.png": (panel.enclosure, (1,), 1288, 796),
    "enclosure_2x.png": (panel.enclosure, (2,), 2576, 1592),
    "led_gold_1x.png": (controls.led, ("gold", 1), 80, 80),
    "led_gold_2x.png": (controls.led, ("gold", 2), 160, 160),
    "led_green_1x.png": (controls.led, ("green", 1), 80, 80),
    "led_green_2x.png": (controls.led, ("green", 2), 160, 160),
    "led_off_1x.png": (controls.led, ("off", 1), 80, 80),
    "led_off_2x.png": (controls.led, ("off", 2), 160, 160),
    "zeq_mark_1x.png": (emblems.zeq_mark, (1,), 160, 251),
    "zeq_mark_2x.png": (emblems.zeq_mark, (2,), 320, 503),
    "rocker_2_1x.png": (controls.rocker, (False, 1), 88, 130),
    "rocker_2_2x.png": (controls.rocker, (False, 2), 176, 260),
    "rocker_3_1x.png": (controls.rocker, (True, 1), 88, 130),
    "rocker_3_2x.png": (controls.rocker, (True, 2), 176, 260),
    "sweep_1x.png": (panel.sweep, (1,), 256, 256),
    "sweep_2x.png": (panel.sweep, (2,), 512, 512),
    "well_1x.png": (panel.well, (1,), 128, 128),
    "well_2x.png": (panel.well, (2,), 256, 256),
}


def _render(name, args, out_dir):
    fn, default_args, w, h = IMAGES[name]
    rgba = fn(*(args if args is not None else default_args))
    if rgba.shape != (h, w, 4):
        raise RuntimeError(f"{name}: drew {rgba.shape[1]} x {rgba.shape[0]}, expected {w} x {h}")
    data = artlib.png_bytes(rgba)
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)
    extra = artlib.median_luminance(rgba) if name.startswith("enclosure_") else None
    return name, len(data), extra


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--only", nargs="*")
    opts = parser.parse_args()
    os.makedirs(opts.out_dir, exist_ok=True)
    names = opts.only or list(IMAGES)

    with ProcessPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        # The plate's sky takes the enclosure's median luminance, so the enclosure comes first.
        enclosure = pool.submit(_render, "enclosure_1x.png", None, opts.out_dir)
        jobs = [pool.submit(_render, n, None, opts.out_dir) for n in names
                if n not in ("enclosure_1x.png", "galaxy_plate.png")]
        _, _, median = enclosure.result()
        if "galaxy_plate.png" in names:
            jobs.append(pool.submit(_render, "galaxy_plate.png", (median,), opts.out_dir))
        results = [enclosure.result()] + [j.result() for j in jobs]

    total = 0
    for name, size, extra in sorted(results):
        total += size
        note = f"  (median luminance {extra})" if extra is not None else ""
        print(f"{name:26s} {size:9d}{note}")
    print(f"{'total':26s} {total:9d}")


if __name__ == "__main__":
    main()
