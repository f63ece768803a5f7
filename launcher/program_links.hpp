#pragma once
// The links in the data directory through which the programs find each
// other (each starts the next as ./<name>).
#include <optional>
#include <string>
#include <string_view>

namespace rec::launcher {

// A link of ours is one that points to a program of the same name in a
// directory lib/recmenu (an installation, whether or not the program is
// still there), or in a directory bin that holds all four programs (a build
// tree) or no longer holds this one. Any other link is the user's: a link to
// a menu of the user's own in ~/bin stays. A relative target is taken from
// the data directory dir, where the link is.
bool is_our_link(const std::string& dir, std::string_view target, std::string_view name);

// For each program present in program_home: makes DIR/<name> a link to it
// when there is nothing of that name, or when a link of ours points
// elsewhere (another version; replaced in one rename). Regular files,
// directories and the user's own links are never touched. Returns the
// one-line reason when a link cannot be made.
std::optional<std::string> link_programs(const std::string& dir, const std::string& program_home);

}  // namespace rec::launcher
