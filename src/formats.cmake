# The standalone app and the plug-in formats, built by JUCE's stock wrappers from mirvane_core.
# Adding a format is one word in FORMATS.
juce_add_plugin (Mirvane
    PRODUCT_NAME "Mirvane"
    VERSION "1.4.2"
    COMPANY_NAME "Mirvane"
    FORMATS Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    PLUGIN_MANUFACTURER_CODE Mrvn
    PLUGIN_CODE Mrv1)

target_link_libraries (Mirvane PUBLIC mirvane_core)
