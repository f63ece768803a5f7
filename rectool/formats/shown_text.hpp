#pragma once
// A record slot's text as people read it: UTF-8, without its padding, and a
// zero byte as the blank the screens show for it.
#include <string>

namespace rec::tool {

std::string shown_text(const unsigned char* record, int slot);

}  // namespace rec::tool
