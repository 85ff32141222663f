/*
 * Asks the desktop portal over D-Bus for the colour scheme and turns the answer into "dark" or
 * "light". Each call opens its own session-bus connection, blocks for the reply, unwraps the
 * variants and closes the connection, so no state is kept between calls. A missing bus, a failed
 * call and an unexpected answer type all come out as nothing.
 */
#include "shell/colour_preference.h"

#include <dbus/dbus.h>

namespace ovela::shell {

namespace {

constexpr int kPortalTimeoutMs = 500;

// The portal's values: 0 no preference, 1 dark, 2 light.
std::optional<std::string> scheme_name(dbus_uint32_t value) {
  if (value == 1) return "dark";
  if (value == 2) return "light";
  return std::nullopt;
}

// The answer is a variant holding the value, or (older portals) a variant
// holding a variant holding it.
std::optional<std::string> read_answer(DBusMessage* answer) {
  DBusMessageIter iter;
  if (!dbus_message_iter_init(answer, &iter)) return std::nullopt;
  // Three passes cover the deepest accepted answer: variant, variant, uint32. Deeper nesting gives
  // nothing.
  for (int depth = 0; depth < 3; ++depth) {
    const int type = dbus_message_iter_get_arg_type(&iter);
    if (type == DBUS_TYPE_UINT32) {
      dbus_uint32_t value = 0;
      dbus_message_iter_get_basic(&iter, &value);
      return scheme_name(value);
    }
    if (type != DBUS_TYPE_VARIANT) return std::nullopt;
    DBusMessageIter inner;
    dbus_message_iter_recurse(&iter, &inner);
    iter = inner;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> portal_colour_preference() {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  if (!bus) {
    dbus_error_free(&error);
    return std::nullopt;
  }
  // By default libdbus ends the process when a bus connection drops, which a colour query must not
  // cause.
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  std::optional<std::string> scheme;
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.portal.Desktop",
                                                   "/org/freedesktop/portal/desktop",
                                                   "org.freedesktop.portal.Settings", "Read");
  const char* name_space = "org.freedesktop.appearance";
  const char* key = "color-scheme";
  if (call && dbus_message_append_args(call, DBUS_TYPE_STRING, &name_space, DBUS_TYPE_STRING, &key,
                                       DBUS_TYPE_INVALID)) {
    DBusMessage* answer =
        dbus_connection_send_with_reply_and_block(bus, call, kPortalTimeoutMs, &error);
    if (answer) {
      scheme = read_answer(answer);
      dbus_message_unref(answer);
    }
  }
  if (call) dbus_message_unref(call);
  dbus_error_free(&error);
  // libdbus requires a private connection to be closed by its owner before the last reference
  // goes.
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return scheme;
}

}  // namespace ovela::shell
