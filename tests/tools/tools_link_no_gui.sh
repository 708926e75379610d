#!/usr/bin/env bash
# The command-line tools run the processor without its editor: no function of the framework's
# components, windows or look-and-feel may be linked into them. (The framework's audio-processor
# module cannot be compiled without its GUI modules; the linker drops what the tools never reach.
# What may remain is data: a few statics of the GUI module and the processor base's weak pointer
# to an editor.)
set -euo pipefail
gui='juce::(Component|ComponentPeer|Desktop|TopLevelWindow|LookAndFeel[A-Za-z_0-9]*|Slider|Button|Label|AudioProcessorEditor)::[~A-Za-z_0-9]+[(]'
status=0
for tool in "$@"; do
    # An empty function can share its body (and address) with a non-GUI one: that is no GUI code.
    found=$(nm -C "$tool" | awk -v gui="$gui" '
        { address = $1; line[NR] = $0; at[NR] = address }
        $0 ~ gui { isGui[NR] = 1; next }
        { plain[address] = 1 }
        END { for (i = 1; i <= NR; ++i) if (isGui[i] && !plain[at[i]]) print line[i] }')
    if [ -n "$found" ]; then
        echo "$(basename "$tool") links GUI code:"
        echo "$found" | head -20
        status=1
    fi
done
exit $status
