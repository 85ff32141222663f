/*
 * Makes bytes from outside valid UTF-8 with GLib, and does so for each program argument.
 */
#include "shell/text.h"

#include <glib.h>

namespace ovela::shell {

std::string as_text(std::string_view bytes) {
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out = valid;
  g_free(valid);
  return out;
}

std::vector<std::string> program_args(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Stops at argc or at a null entry, whichever comes first.
  for (int i = 0; i < argc && argv[i]; ++i) args.push_back(as_text(argv[i]));
  return args;
}

}  // namespace ovela::shell
