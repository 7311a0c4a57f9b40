// The readers of the GUI control looks (gui_descs.h): they fill a record the
// caller owns from an element, a kind of a resource script or a control's own
// element.
//
// A look element that lacks a part the game's own content must have (a glyph
// without Sprite or without a normal sprite, a check box without Box or
// Check) is a crash report naming the element; every other missing or bad
// value gives its default.
#pragma once

#include "resources/gui_descs.h"

#include <string>

namespace velmo {

class CXmlNode;

// "string", "style" and "angle" replace the descriptor's values when present.
void ParseGuiLabelDesc(const CXmlNode& node, GuiLabelDesc& desc);
void ParseGuiPanelDesc(const CXmlNode& node, GuiPanelDesc& desc);
void ParseGuiPanelBorder(const CXmlNode& node, GuiPanelDesc::Border& border);
void ParseGuiPanelCorner(const CXmlNode& node, GuiPanelDesc::Corner& corner);
void ParseGuiGlyphDesc(const CXmlNode& node, GuiGlyphDesc& desc);
// False, writing nothing, when the node is not valid.
bool ParseGuiGlyphDescWithOffset(const CXmlNode& node, GuiPlacedGlyph& glyph);
void ParseGuiButtonDesc(const CXmlNode& node, GuiButtonDesc& desc);
// A Caption element over a caption record: what the element gives replaces
// the record's text, style, angle, offset and (with a Color child) colours.
void ParseGuiButtonCaption(const CXmlNode& node, GuiButtonDesc::Caption& caption);
void ParseGuiCheckBoxDesc(const CXmlNode& node, GuiCheckBoxDesc& desc);
void ParseGuiTrackBarDesc(const CXmlNode& node, GuiTrackBarDesc& desc);
void ParseGuiProgressBarDesc(const CXmlNode& node, GuiProgressBarDesc& desc);
void ParseGuiIndicatorStates(const CXmlNode& node, GuiIndicatorStates& states);
// "CLICK" or "": 0; "LOCK": 2; "RADIO": 3 (exact words); any other word gives
// 0 and false.
bool ParseGuiButtonKind(const std::string& word, unsigned& mode);
// "LINEAR" 0, "DISCRETE_SINGLE" 1, "DISCRETE_MULTIPLE" 2, "MULTI_IMAGE" 3;
// any other word 0.
int ParseGuiProgressBarType(const std::string& word);

} // namespace velmo
