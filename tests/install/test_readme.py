"""The README says what the set-up and the tool really do: its package list is
the one scripts/install-deps.sh installs, it names every command the tool's
--help lists, its set-up shows exactly two commands, ./run.sh builds the tool
beside the app, and the scripts compile on the cores but one.
Usage: test_readme.py SOURCE_DIR PINBLOOM_TOOL"""
import os
import re
import subprocess
import sys

src, tool = sys.argv[1], sys.argv[2]
readme = open(f"{src}/README.md", encoding="utf-8").read()
failures = []

script = open(f"{src}/scripts/install-deps.sh", encoding="utf-8").read()
installed = set(re.search(r'^PACKAGES="([^"]*)"', script, re.M).group(1).split())
listed = re.search(r"\(`scripts/install-deps.sh`:([^)]*)\)", readme)
if not listed:
    failures.append("the README lists no packages after `scripts/install-deps.sh`:")
else:
    named = {p.strip() for p in re.split(r",|\band\b", " ".join(listed.group(1).split())) if p.strip()}
    if named != installed:
        failures.append(f"README packages differ: missing {sorted(installed - named)}, extra {sorted(named - installed)}")

help_text = subprocess.run([tool, "--help"], capture_output=True, text=True, check=True).stdout
commands = re.findall(r"pinbloom-tool (\S+)", help_text)
if len(commands) < 2:
    failures.append(f"--help lists no commands: {help_text!r}")
for command in commands:
    if f"pinbloom-tool {command}" not in readme:
        failures.append(f"the README does not name `pinbloom-tool {command}`")

setup = re.search(r"^## Set-up[^\n]*\n(.*?)(?=^## )", readme, re.M | re.S)
shown = re.findall(r"^    (\S.*)$", setup.group(1), re.M) if setup else []
if shown != ["./run.sh", "./test.sh"]:
    failures.append(f"the set-up shows {shown}, not the two commands ./run.sh and ./test.sh")

# "Built beside the app": ./run.sh builds the tool with it.
run = open(f"{src}/run.sh", encoding="utf-8").read()
built = set(" ".join(re.findall(r"--target ([^\n]*)", run)).split())
if not {"pinbloom", "pinbloom-tool"} <= built:
    failures.append(f"run.sh builds {sorted(built)}, not both pinbloom and pinbloom-tool")

# The scripts that compile keep to the cores but one, at least one.
jobs = subprocess.run(["sh", f"{src}/scripts/build-jobs.sh"], capture_output=True, text=True, check=True)
if jobs.stdout.strip() != str(max(1, len(os.sched_getaffinity(0)) - 1)):
    failures.append(f"scripts/build-jobs.sh says {jobs.stdout.strip()!r} jobs on {len(os.sched_getaffinity(0))} cores")
for script in ["run.sh", "test.sh", "scripts/make-art.sh"]:
    text = open(f"{src}/{script}", encoding="utf-8").read()
    if "build-jobs.sh" not in text or re.search(r"--parallel\s+\"?\$\(nproc\)", text):
        failures.append(f"{script} does not take its job count from scripts/build-jobs.sh")

for f in failures:
    print("FAIL:", f, file=sys.stderr)
sys.exit(1 if failures else 0)
