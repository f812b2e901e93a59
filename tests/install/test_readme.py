"""The README says what the set-up and the tool really do: its package list is
the one scripts/install-deps.sh installs, it names every command the tool's
--help lists, and its set-up shows exactly two commands.
Usage: test_readme.py SOURCE_DIR PINBLOOM_TOOL"""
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

for f in failures:
    print("FAIL:", f, file=sys.stderr)
sys.exit(1 if failures else 0)
