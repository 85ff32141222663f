/*
 * Takes a link out of a launch's arguments, keeps it as the current one and offers it to the page.
 * init reads this launch's arguments and answers the page's query; hand_over takes a later
 * launch's and also emits an event. Both rely on the schemes init copies from the configuration,
 * so before init no link matches.
 */
#include "plugins/deep_link.h"

#include <glib.h>

#include <algorithm>

#include "plugins/plugins.h"

namespace ovela::plugins {

std::optional<std::string> link_from_args(const std::vector<std::string>& argv,
                                          const std::vector<std::string>& schemes) {
  if (argv.size() != 2) return std::nullopt;
  const std::string& text = argv[1];
  if (text.size() > kMaxLinkBytes) return std::nullopt;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  // The scheme is copied because its text belongs to uri, which is released next. The comparison
  // below is exact, so a configured scheme must be lower case to match.
  const std::string scheme = g_uri_get_scheme(uri);  // always lower case
  g_uri_unref(uri);
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return std::nullopt;
  return text;
}

namespace {

constexpr std::string_view kLogTarget = "ovela::deep_link";

// The length of the one argument of `argv` when it is too long to be a link.
std::optional<std::size_t> overlong_argument(const std::vector<std::string>& argv) {
  if (argv.size() == 2 && argv[1].size() > kMaxLinkBytes) return argv[1].size();
  return std::nullopt;
}

}  // namespace

DeepLink::~DeepLink() {
  // The pending idle callback holds this object's address, so it must not outlive it.
  if (start_warning_) g_source_remove(start_warning_);
}

void DeepLink::warn_too_long(std::size_t length) const {
  if (!app_) return;
  app_->log(shell::Level::Warn, kLogTarget,
            "refused a link of " + std::to_string(length) + " bytes: a link may hold at most " +
                std::to_string(kMaxLinkBytes));
}

Status DeepLink::init(shell::App& app) {
  app_ = &app;
  schemes_ = app.context().config.deep_link.desktop_schemes;
  if (auto link = link_from_args(app.args(), schemes_)) current_ = {std::move(*link)};
  if (const auto length = overlong_argument(app.args())) {
    refused_at_start_ = *length;
    start_warning_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<DeepLink*>(data);
          // Cleared first, because returning G_SOURCE_REMOVE destroys the source and the
          // destructor must not remove it a second time.
          self->start_warning_ = 0;
          self->warn_too_long(self->refused_at_start_);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  app.bridge().add_command("plugin:deep-link|get_current",
                           [this](const shell::Call&, shell::Reply reply) { reply.ok(current_); });
  return Status::ok();
}

void DeepLink::hand_over(const std::vector<std::string>& argv) {
  if (const auto length = overlong_argument(argv)) return warn_too_long(*length);
  auto link = link_from_args(argv, schemes_);
  if (!link) return;
  current_ = {*link};
  if (app_) app_->bridge().emit(kNewUrlEvent, current_);
}

std::unique_ptr<shell::Plugin> deep_link() { return std::make_unique<DeepLink>(); }

}  // namespace ovela::plugins
