#pragma once
// The find prompt over the keyword list.
#include <optional>
#include <string>

#include "screen/console.hpp"
#include "screen/field_editor.hpp"

namespace rec {

// A box with one 40-character field, edited with the field editor's keys,
// and the keys that find and give up. The last text looked for is offered
// marked: Enter takes it, a typed character replaces it, any other key
// edits it. Returns the text (trailing blanks removed), or nothing after
// Esc or for an empty text. The screen is left as it was.
std::optional<std::string> ask_find_text(Console& console, const EditorColours& colours, const std::string& last);

// The message box saying that no record holds the text; the screen is left
// as it was.
void say_not_found(Console& console);

}  // namespace rec
