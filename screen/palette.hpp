#pragma once
// Every colour pair the screens paint, named once by the part it paints, so
// that two parts sharing a pair today stay free to part tomorrow.
#include "screen/screen.hpp"

namespace rec::palette {

// What a program leaves behind: the console as the shell had it.
inline constexpr Colours plain{7, 0};

// The keyword list and the menu, on cyan.
inline constexpr Colours list_ground{1, 3};  // the clearing, and the record and template numbers
inline constexpr Colours list_hint{0, 3};    // hints, headings and the inner frame
inline constexpr Colours list_entry{0, 6};   // a keyword or a template name off the bar
inline constexpr Colours list_bar{4, 7};     // the selection bar
inline constexpr Colours outer_frame{4, 3};  // the double frame around the whole screen
inline constexpr Colours list_note{4, 3};    // a word under the list: a find went round

// The record view, the editing form and the entry form, on green.
inline constexpr Colours form_ground{1, 2};  // the clearing, the top row, the hints and their notices
inline constexpr Colours label{0, 7};        // a template's labels
inline constexpr Colours value{4, 7};        // a record's stored values
inline constexpr Colours found{14, 1};       // the keyword and values that hold what a find found

// Boxes over a screen.
inline constexpr Colours box_frame{4, 7};      // a message box, the save prompt, the error box
inline constexpr Colours box_text{0, 7};       // a message box's prompt and its buttons off the choice
inline constexpr Colours chosen_button{15, 4};
inline constexpr Colours failure_text{10, 6};  // what the error box names
inline constexpr Colours lock_notice{15, 4};   // another program holds the lock
inline constexpr Colours find_box{15, 1};
inline constexpr Colours find_hint{7, 1};      // the find box's keys
inline constexpr Colours help_keys{1, 7};     // the keys F1's box names; what they do is box_text
inline constexpr Colours prefix_box{0, 7};     // the type-ahead's frame; its prefix is a list_bar
inline constexpr Colours sort_notice{11, 6};

}  // namespace rec::palette
