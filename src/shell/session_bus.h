#pragma once

#include <gio/gio.h>

#include "shell/gobject.h"

namespace ovela::shell {

// A private connection to the session bus, or none when there is no bus or
// its address is unusable. Private, so that losing the bus never ends the
// process (the shared connection would).
GRef<GDBusConnection> connect_session_bus();

}  // namespace ovela::shell
