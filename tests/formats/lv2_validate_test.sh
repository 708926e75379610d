#!/usr/bin/env bash
# Validates the LV2 bundle's generated TTL with lv2_validate, the checker that ships with LV2 itself.
# Findings that come from what JUCE 7.0.5 writes for every plug-in are listed and tolerated; any
# other finding fails the test, as do file:// links and a missing identity or class.
# Usage: lv2_validate_test.sh LV2_BUNDLE_DIR
set -u

bundle=$1
uri="https://mirvane.example.org/plugins/mirvane"
failed=0

for tool in lv2_validate sord_validate sordi; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
done

# Our configuration: absolute links only, the fixed URI, the pitch class, plain choice values.
if grep -n 'file:' "$bundle"/*.ttl; then
    echo "FAILED: file:// links in the TTL (above)"; failed=1
fi
grep -q "^<$uri>" "$bundle/manifest.ttl" || { echo "FAILED: $uri is not in manifest.ttl"; failed=1; }
grep -q "^<$uri> a lv2:PitchPlugin" "$bundle/dsp.ttl" || { echo "FAILED: dsp.ttl has no lv2:PitchPlugin class"; failed=1; }
awk '/^plug:root$/,/^$/' "$bundle/dsp.ttl" | grep -q 'rdf:value 11 ;' \
    || { echo "FAILED: the root note's scale points do not carry plain values"; failed=1; }
# The sung notes leave through the atom output port, as MIDI events.
awk '/a lv2:OutputPort , atom:AtomPort/,/lv2:name/' "$bundle/dsp.ttl" | grep -q 'midi:MidiEvent' \
    || { echo "FAILED: the atom output port does not carry midi:MidiEvent"; failed=1; }

# Every preset the bundle lists has a name (hosts show the label; JUCE wrote an empty one for its
# single default program). At least the 14 factory presets are there.
triples=$(sordi "$bundle/manifest.ttl" "file://$(cd "$bundle" && pwd)/" 2>&1)
preset_type='<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/ext/presets#Preset> \.$'
presets=$(printf '%s\n' "$triples" | grep -E "$preset_type" | cut -d' ' -f1 | sort -u)
count=$(printf '%s\n' "$presets" | grep -c .)
[ "$count" -ge 14 ] || { echo "FAILED: $count presets in manifest.ttl, expected the 14 factory presets"; failed=1; }
for preset in $presets; do
    printf '%s\n' "$triples" | grep -F "$preset <http://www.w3.org/2000/01/rdf-schema#label> \"" | grep -qv '> ""' \
        || { echo "FAILED: preset $preset has no name"; failed=1; }
done
echo "presets in the bundle: $count"

report=$(cd "$bundle" && lv2_validate manifest.ttl dsp.ttl ui.ttl 2>&1)

# One finding per line: the message and its indented subject, property and object.
findings=$(printf '%s\n' "$report" | awk '
    /^(error|warning):/ { if (f != "") print f; f = $0; next }
    /^[ \t]*$/ { next }
    /^[ \t]/ && f != "" { gsub (/^[ \t]+/, ""); f = f " | " $0; next }
    { if (f != "") print f; f = "" }
    END { if (f != "") print f }')

# What JUCE writes for any plug-in, with the reason it is not ours to fix here:
#  - parameters (lv2:Parameter) get lv2:portProperty enumeration/toggled, a property of ports;
#  - the UI lists ui:noUserResize (a feature) as extension data, opts:interface (extension data) as a feature;
#  - the built-in preset stores its program number under an undeclared <URI:Program> key.
framework_patterns=(
    'Subject not in domain <http://lv2plug.in/ns/lv2core#Port> \| https://mirvane.example.org/plugins/mirvane:[A-Za-z0-9_]+ \| http://lv2plug.in/ns/lv2core#portProperty'
    'Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData> \| https://mirvane.example.org/plugins/mirvane:UI \| http://lv2plug.in/ns/lv2core#extensionData \| http://lv2plug.in/ns/extensions/ui#noUserResize'
    'Object not in range <http://lv2plug.in/ns/lv2core#Feature> \| https://mirvane.example.org/plugins/mirvane:UI \| http://lv2plug.in/ns/lv2core#optionalFeature \| http://lv2plug.in/ns/ext/options#interface'
    'Use of undefined property \| [^|]+ \| https://mirvane.example.org/plugins/mirvane:Program'
    'Property <https://mirvane.example.org/plugins/mirvane:Program> has no label'
)

echo "lv2_validate findings from JUCE's generated TTL (tolerated):"
remaining=$findings
for pattern in "${framework_patterns[@]}"; do
    count=$(printf '%s\n' "$remaining" | grep -c -E "$pattern")
    [ "$count" -gt 0 ] && printf '  %4d  %s\n' "$count" "$(printf '%s\n' "$remaining" | grep -m1 -E "$pattern")"
    remaining=$(printf '%s\n' "$remaining" | grep -v -E "$pattern")
done

if [ -n "$(printf '%s' "$remaining" | tr -d '[:space:]')" ]; then
    echo "FAILED: other lv2_validate findings:"
    printf '%s\n' "$remaining" | sed 's/^/  /'
    failed=1
fi
printf '%s\n' "$report" | grep -E '^Found|^No errors' | sed 's/^/lv2_validate: /'

[ $failed -eq 0 ] && echo "ok"
exit $failed
