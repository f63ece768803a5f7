#pragma once
#include <optional>

#include "record/catalogue.hpp"
#include "storage/file_system.hpp"

namespace rec::tool {

// The template named with -t, else the one template.idx holds, read in
// single precision as the entry and sort programs read it. Unlike the
// programs, rectool does not fall back on template 13 when template.idx is
// missing or holds no template number: it stops and asks for -t, so that
// records never land in the wrong file unnoticed.
const Template& choose_template(FileSystem& files, std::optional<int> given);

}  // namespace rec::tool
