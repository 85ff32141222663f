/*
 * Sends desktop notifications for the page over the session bus and reports clicks on them back to
 * it. notify checks the options and starts an asynchronous call, and on_sent later answers the
 * page with the id the service gave. That id is also put in sent_, the set on_action consults to
 * tell this program's notifications from others. The bus connection and the click subscription are
 * made together, on the first notification.
 */
#include <gio/gio.h>

#include <set>

#include "plugins/plugins.h"
#include "shell/session_bus.h"

namespace ovela::plugins {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kActionEvent = "notification://action";
// The action a click on the notification's body invokes.
constexpr const char* kDefaultAction = "default";
constexpr int kCallTimeoutMs = 5000;

std::string text_option(const shell::Json& options, const char* name) {
  const auto it = options.find(name);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Desktop notifications through the notification service on the session
// bus. Permission needs no asking on this desktop. A click on a
// notification sent from here reaches the page as the event
// "notification://action" with {"id", "action"}.
class Notification final : public shell::Plugin {
 public:
  ~Notification() override {
    // The subscription carries a bare pointer to this object, so it must end here. The body runs
    // before the members are destroyed, so bus_ is still connected; a nonzero id implies that bus_
    // was set.
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  }

  [[nodiscard]] std::string_view name() const override { return "notification"; }

  Status init(shell::App& app) override {
    app_ = &app;
    shell::Bridge& bridge = app.bridge();
    // Builds a handler that gives the same fixed answer to each call. The first command below
    // answers the boolean true, the other three the text "granted".
    auto granted = [](shell::Json answer) {
      return [answer = std::move(answer)](const shell::Call&, shell::Reply reply) {
        reply.ok(answer);
      };
    };
    bridge.add_command("plugin:notification|is_permission_granted", granted(true));
    bridge.add_command("plugin:notification|request_permission", granted("granted"));
    bridge.add_command("plugin:notification|permission_state", granted("granted"));
    bridge.add_command("plugin:notification|check_permissions", granted("granted"));
    auto send = [this](const shell::Call& call, shell::Reply reply) {
      notify(call, std::move(reply));
    };
    bridge.add_command("plugin:notification|notify", send);
    bridge.add_command("plugin:notification|show", send);
    return Status::ok();
  }

 private:
  struct Pending {
    Notification* self;
    shell::Reply reply;
  };

  // The bus, connected on first use; none when there is no session bus.
  GDBusConnection* bus() {
    if (!bus_) {
      // A failed connection leaves bus_ empty, so the next notification tries again. A successful
      // one is kept, which also means the subscription is made only once.
      bus_ = shell::connect_session_bus();
      if (!bus_) return nullptr;
      subscription_ = g_dbus_connection_signal_subscribe(
          bus_.get(), kService, kService, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
          on_action, this, nullptr);
    }
    return bus_.get();
  }

  void notify(const shell::Call& call, shell::Reply reply) {
    // The options may be nested or be the arguments themselves: {"options": {"title": "Hi"}} and
    // {"title": "Hi"} give the same notification.
    const shell::Json& options = call.args.contains("options") && call.args["options"].is_object()
                                     ? call.args["options"]
                                     : call.args;
    const std::string title = text_option(options, "title");
    if (title.empty())
      return reply.error(shell::CallError::Invalid, "a notification needs a \"title\"");
    // The service draws the body as markup; the page's text is only text.
    // The summary is plain text to the service already.
    gchar* escaped = g_markup_escape_text(text_option(options, "body").c_str(), -1);
    const std::string body = escaped;
    g_free(escaped);
    const std::string icon = text_option(options, "icon");
    GDBusConnection* connection = bus();
    // Checked before the builders are started, so this early return leaves nothing to clear.
    if (!connection) return reply.fail("no notification service: there is no session bus");

    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // The service expects a flat list of key and label pairs, so these two strings make one
    // action: key "default", label "Open".
    g_variant_builder_add(&actions, "s", kDefaultAction);
    g_variant_builder_add(&actions, "s", "Open");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    const std::string& product = app_->context().config.product_name;
    const std::string desktop_entry = app_->context().config.identifier;
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(desktop_entry.c_str()));
    // In order: application name, 0 to replace no earlier notification, icon, title, body,
    // actions, hints, and -1 to leave the display time to the service. g_variant_new consumes both
    // builders, and the call consumes the resulting variant. The call does not block; the Pending
    // keeps the reply until on_sent runs.
    g_dbus_connection_call(connection, kService, kPath, kService, "Notify",
                           g_variant_new("(susssasa{sv}i)", product.c_str(), 0U, icon.c_str(),
                                         title.c_str(), body.c_str(), &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                           on_sent, new Pending{this, std::move(reply)});
  }

  static void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes ownership at once, so the Pending is freed on the failure path as well as on success.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    shell::GErrorPtr error;
    GVariant* answer =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
    if (!answer)
      return pending->reply.fail(std::string("no notification service: ") + error.message());
    guint32 id = 0;
    g_variant_get(answer, "(u)", &id);
    g_variant_unref(answer);
    // Recorded before the page gets its answer; without the entry on_action would drop clicks on
    // this notification.
    pending->self->sent_.insert(id);
    pending->reply.ok(id);
  }

  // Only clicks on our own notifications reach the page.
  static void on_action(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data) {
    auto* self = static_cast<Notification*>(data);
    // g_variant_get needs a format that fits the value, so a signal with another signature is
    // dropped before it is unpacked.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* action = nullptr;
    // The "&s" borrows the text from parameters, so action needs no freeing but is valid only
    // during this callback.
    g_variant_get(parameters, "(u&s)", &id, &action);
    // The service announces clicks for other programs' notifications too. If sent_ holds 7 and the
    // signal names 8, nothing is emitted.
    if (self->sent_.count(id) == 0) return;
    self->app_->bridge().emit(kActionEvent, {{"id", id}, {"action", action}});
  }

  shell::App* app_ = nullptr;
  shell::GRef<GDBusConnection> bus_;
  guint subscription_ = 0;
  // Ids the service returned to this object. They are not removed after a click, so a further
  // action on the same notification is also reported.
  std::set<guint32> sent_;
};

}  // namespace

std::unique_ptr<shell::Plugin> notification() { return std::make_unique<Notification>(); }

}  // namespace ovela::plugins
