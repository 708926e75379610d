#!/usr/bin/env bash
# Fails when a source file differs from what the repository's .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v clang-format >/dev/null || { echo "clang-format is not installed"; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.inl' 2>/dev/null || find src tests bench tools -name '*.cpp' -o -name '*.h' -o -name '*.inl')
clang-format --dry-run --Werror "${files[@]}"
echo "${#files[@]} files formatted as .clang-format says"
