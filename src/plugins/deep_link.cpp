#include "plugins/deep_link.h"

#include <glib.h>

#include <algorithm>

#include "plugins/plugins.h"

namespace ovela::plugins {

std::optional<std::string> link_from_args(const std::vector<std::string>& argv,
                                          const std::vector<std::string>& schemes) {
  if (argv.size() != 2) return std::nullopt;
  const std::string& text = argv[1];
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  const std::string scheme = g_uri_get_scheme(uri);  // always lower case
  g_uri_unref(uri);
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return std::nullopt;
  return text;
}

Status DeepLink::init(shell::App& app) {
  app_ = &app;
  schemes_ = app.context().config.deep_link.desktop_schemes;
  if (auto link = link_from_args(app.args(), schemes_)) current_ = {std::move(*link)};
  app.bridge().add_command("plugin:deep-link|get_current",
                           [this](const shell::Call&, shell::Reply reply) { reply.ok(current_); });
  return Status::ok();
}

void DeepLink::hand_over(const std::vector<std::string>& argv) {
  auto link = link_from_args(argv, schemes_);
  if (!link) return;
  current_ = {*link};
  if (app_) app_->bridge().emit(kNewUrlEvent, current_);
}

std::unique_ptr<shell::Plugin> deep_link() { return std::make_unique<DeepLink>(); }

}  // namespace ovela::plugins
