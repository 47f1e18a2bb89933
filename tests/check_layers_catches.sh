#!/usr/bin/env bash
# The layering check must catch what is planted in tests/fixtures/layering: an upward
# include, a sideways one and a Qt header in the core, and nothing in the files that
# include downward. Run by CTest.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/../scripts/check_layers" "$here/fixtures/layering")
rc=$?
if [ "$rc" -ne 1 ]; then
  echo "expected exit 1 from check_layers on the planted tree, got $rc"; exit 1
fi
if ! diff <(printf '%s\n' "$out") "$here/fixtures/layering/expected.txt"; then
  echo "check_layers did not report exactly the planted includes"; exit 1
fi
echo "check_layers reported the planted includes"
