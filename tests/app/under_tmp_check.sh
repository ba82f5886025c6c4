#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The scripts that start the real program run in a private /tmp: a tree that lives
# under /tmp (a clone and its build in a folder whose name has a space) must still be
# reachable from there. Copies the scripts and the program into such a tree and runs
# the smoke test from it.
#   under_tmp_check.sh <program>
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d "/tmp/qff tree XXXXXX")
trap 'rm -rf -- "$tree"' EXIT
mkdir "$tree/tests" "$tree/build"
cp "$here/real_program_env.sh" "$here/smoke.sh" "$tree/tests/"
cp "$program" "$tree/build/"
bash "$tree/tests/smoke.sh" "$tree/build/$(basename "$program")"
