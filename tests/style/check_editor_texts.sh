#!/usr/bin/env bash
# Fails when the editor shows a text that is not in the translation table: a word in quotes handed
# straight to a drawing or labelling call, or Arabic written anywhere in src/editor but the table.
set -uo pipefail
cd "$(dirname "$0")/../.."
status=0
if grep -rnE '(drawText|drawFittedText|setText|setButtonText|setTooltip|addItem|addSubMenu|setTitle)\s*\(\s*(juce::String\s*(::fromUTF8\s*)?\(\s*)?"[^"]*[A-Za-z]' src/editor; then
    echo "texts above bypass the translation table (src/editor/text/UiTextTable.cpp)"
    status=1
fi
# Pending: the Scala file refusals (src/editor/tuning/TuningTexts.cpp, arabicErrorMessage) compose values
# into their sentences; they move into the table once it has placeholders.
if grep -rnP '"[^"]*[\x{0600}-\x{06FF}]' src/editor --include='*.cpp' --include='*.h' |
    grep -v -e '^src/editor/text/UiTextTable.cpp:' -e '^src/editor/tuning/TuningTexts.cpp:'; then
    echo "Arabic above belongs in the translation table"
    status=1
fi
[ "$status" -eq 0 ] && echo "every editor text comes from the translation table"
exit "$status"
