#!/usr/bin/env python3
"""Writes COUNT device states of a fleet into a folder, one state file per device, of the
variety a real fleet has: application lists of every length, a few hotkeys of their own on
some devices, switches turned either way, a password on some, error pages of their own on a
few, and now and then a device whose Enable QRV is off. The same seed gives the same fleet.

    bench/fleet_states.py FOLDER COUNT
"""
import json
import random
import sys
from pathlib import Path

APPS = ["Mail", "Notes", "Maps", "Inventory", "Scanner", "Browser", "Camera", "Clock", "Files",
        "Print", "Orders", "Stock", "Labels", "Shipping", "Returns", "Timesheet"]
PAGES = 13


def device(rng, index):
    state = {"settings": {}, "viewSettings": {}}
    for number in ("1", "2", "3", "20", "21", "22", "26", "32", "33", "34"):
        state["settings"][number] = 1 if rng.random() < 0.8 else 0
    state["settings"]["4"] = 1 if rng.random() < 0.5 else 0
    state["settings"]["5"] = 0 if rng.random() < 0.05 else 1
    for number in ("1", "20", "21", "22", "26"):
        state["viewSettings"][number] = 1 if rng.random() < 0.8 else 0
    if rng.random() < 0.4:
        state["password"] = f"pw-{index:04d}"
    state["applications"] = [
        {"title": f"{name} {index % 7}", "executable": f"\\Program Files\\{name}\\{name.lower()}.exe",
         "arguments": "-k" if rng.random() < 0.2 else "", "iconFile": "",
         "runAtStartup": 1 if rng.random() < 0.2 else 0, "startupDelay": rng.choice([0, 0, 5, 10])}
        for name in rng.sample(APPS, rng.randint(0, 12))]
    hotkeys = []
    for key in rng.sample(range(65, 91), rng.choice([0, 0, 0, 1, 2, 4])):
        hotkeys.append({"keyCode": key, "modifiers": rng.choice([1, 2]), "action": rng.choice([0, 2, 4]),
                        "data": 0, "application": "\\Windows\\tool.exe", "arguments": ""})
    for key in range(179, 189):
        if rng.random() < 0.15:
            hotkeys.append({"keyCode": key, "modifiers": 0, "action": rng.choice([0, 2, 3, 4]),
                            "data": 1, "application": "", "arguments": ""})
    state["hotkeys"] = hotkeys
    if rng.random() < 0.1:
        state["errorPages"] = [f"\\Windows\\Pages\\page{k}.htm" for k in range(PAGES)]
    return state


def main():
    folder, count = Path(sys.argv[1]), int(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    rng = random.Random(1000)
    for index in range(count):
        (folder / f"device-{index:04d}.json").write_text(json.dumps(device(rng, index)))


if __name__ == "__main__":
    main()
