#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovela::shell {

// `bytes` as UTF-8 text: every invalid sequence becomes U+FFFD.
std::string as_text(std::string_view bytes);

// The program's arguments, program path first, each as text.
std::vector<std::string> program_args(int argc, const char* const* argv);

}  // namespace ovela::shell
