#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours, shared by every piece of editor drawing.
inline const juce::Colour kBg{0xff08090b};        ///< editor background
inline const juce::Colour kPanel{0xff5f6266};     ///< combo-box and menu background, control-panel base
inline const juce::Colour kPanelEdge{0xff2c2f32}; ///< combo-box and control-panel outline
inline const juce::Colour kBlue{0xff0073cb};      ///< blue knob thumbs, meter needle
inline const juce::Colour kBlueDim{0xff274d66};   ///< menu highlight, meter curve and ticks, idle needle
inline const juce::Colour kGreen{0xff45d29a};     ///< needle on target, switched-on header buttons
inline const juce::Colour kYellow{0xffe6b84a};    ///< correction knob thumb and its value arc
inline const juce::Colour kText{0xffe4e6ea};      ///< main text
inline const juce::Colour kTextDim{0xff5f6b7b};   ///< secondary text, combo-box arrow
inline const juce::Colour kField{0xff242629};     ///< combo-box body, button bodies, tuning bar
inline const juce::Colour kLabel{0xffd7dadd};     ///< caption labels
inline const juce::Colour kDivDark{0xff45484b};   ///< dark half of the panel dividers
inline const juce::Colour kDivLight{0xff6f7276};  ///< light half of the panel dividers
inline const juce::Colour kMeterFace{0xff080a0e}; ///< face of the meter area (cents meter, pitch graph)
inline const juce::Colour kMeterEdge{0xff11151b}; ///< outline of the meter area
