// The words of the GUI kit's layout descriptions: elements, style parts and attributes. No reader
// of such descriptions exists yet.
#pragma once

namespace Kestra::Gui {

// Three constant string tables hold the vocabulary of the layout descriptions; they carry no end
// marker, so a loop must take its bounds from the array type. This one opens with the format's
// name and version before the element words.
inline constexpr const char* documentWords[] = {
    "kestragui", "version", "0.1a",     "style",       "window",        "group",         "radiogroup",
    "button",    "checkbox", "radiobox", "imagebutton", "imagecheckbox", "imageradiobox", "label",
    "image",     "slider",  "scrollbar",
};

// The first six words follow the order of the UIState values: "checked-hover" is at index 3, as is
// StateSelectedHovered. Keep that order when adding words.
inline constexpr const char* stylePartWords[] = {
    "unchecked",     "checked",     "unchecked-hover", "checked-hover",     "unchecked-pressed",
    "checked-pressed", "indicator", "indicator-hover", "indicator-pressed", "field",
    "field-hover",   "field-pressed", "tick",          "tick-hover",        "tick-pressed",
    "arrow",         "arrow-hover", "arrow-pressed",   "ind-w",             "ind-h",
    "ind-offset",    "tick-w",      "tick-h",          "tick-offset",       "arrow-width",
};

// The words that begin with "on-" name events and close the table.
inline constexpr const char* attributeWords[] = {
    "x",           "y",           "w",           "h",          "sx",           "sy",
    "angle",       "text-group",  "text-id",     "text",       "text-offset-x", "text-offset-y",
    "font-scale-x", "font-scale-y", "min",        "max",        "step",         "pagestep",
    "value",       "vertical",    "ticknumber",  "on-click",   "on-mouse-enter", "on-mouse-leave",
    "on-mouse-up", "on-mouse-down", "on-change",
};

}  // namespace Kestra::Gui
