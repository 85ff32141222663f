#include "config/grants.h"

namespace ovela::config {

GrantTable build_grants(std::string_view window) {
  // No page-to-native command is granted yet; the page bridge comes with
  // the table it is checked against.
  return GrantTable(std::string(window), {});
}

}  // namespace ovela::config
