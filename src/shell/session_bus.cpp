/*
 * Opens a session bus connection in two blocking steps, finding the address and then connecting to
 * it. A failure in either gives an empty GRef, and its error text is dropped.
 */
#include "shell/session_bus.h"

namespace ovela::shell {

GRef<GDBusConnection> connect_session_bus() {
  GErrorPtr error;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
  if (!address) return {};
  GErrorPtr connect_error;
  // The message bus flag makes GDBus send the Hello call that a bus requires first.
  auto connection = GRef<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, connect_error.out()));
  g_free(address);
  if (connection) g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  return connection;
}

}  // namespace ovela::shell
