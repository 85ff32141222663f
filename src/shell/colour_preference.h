#pragma once

#include <optional>
#include <string>

namespace ovela::shell {

// The desktop's colour preference as the desktop portal reports it on the
// session bus: "dark", "light", or nothing when the portal is absent, slow
// or has no preference.
std::optional<std::string> portal_colour_preference();

}  // namespace ovela::shell
