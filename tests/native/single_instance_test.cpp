/*
 * Checks the bus name and object path made from an application identifier, the rules for taking a
 * link from the program arguments, and the replacement of invalid bytes in text. The link rules
 * are tested first on link_from_args alone, then through the DeepLink plug-in in an application
 * that is built but not run. There the arguments arrive at construction or later through
 * hand_over, and current() shows which link was accepted. What the plug-in records at start
 * reaches the log only once the test turns the main loop by hand.
 */
#include "plugins/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/identity.h"
#include "plugins/deep_link.h"
#include "shell/app.h"
#include "shell/text.h"

using namespace ovela::plugins;

TEST(SingleInstance, BusNameAndObjectPath) {
  struct Case {
    const char* identifier;
    const char* bus_name;
    const char* path;
  };
  const Case cases[] = {
      {OVELA_APP_IDENTIFIER, OVELA_APP_IDENTIFIER ".SingleInstance",
       "/app/ovela/desktop/SingleInstance"},
      // The name keeps the hyphen; the path, which cannot hold one, has "_".
      {"com.example.my-app", "com.example.my-app.SingleInstance",
       "/com/example/my_app/SingleInstance"},
      {"org.a-b-c.x-y", "org.a-b-c.x-y.SingleInstance", "/org/a_b_c/x_y/SingleInstance"},
      {"app", "app.SingleInstance", "/app/SingleInstance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    const std::string name = single_instance_bus_name(c.identifier);
    EXPECT_EQ(name, c.bus_name);
    // The path is made from the bus name, not the identifier: dots become slashes and hyphens
    // underscores, so "app.SingleInstance" gives "/app/SingleInstance".
    EXPECT_EQ(single_instance_object_path(name), c.path);
  }
}

TEST(DeepLink, LinkFromArguments) {
  const std::vector<std::string> schemes = {"ovela"};
  struct Case {
    std::vector<std::string> argv;
    const char* link;  // nullptr: none
  };
  const Case cases[] = {
      {{"/usr/bin/ovela", "ovela://room/r1"}, "ovela://room/r1"},
      {{"/usr/bin/ovela", "ovela://thread/t1?x=1#y"}, "ovela://thread/t1?x=1#y"},
      {{"/usr/bin/ovela", "ovela:room"}, "ovela:room"},
      {{"/usr/bin/ovela", "OVELA://room/r1"}, "OVELA://room/r1"},  // schemes have no case
      {{"/usr/bin/ovela"}, nullptr},
      {{}, nullptr},
      {{"/usr/bin/ovela", "ovela://room/r1", "ovela://room/r2"}, nullptr},
      {{"/usr/bin/ovela", "--flag", "ovela://room/r1"}, nullptr},
      {{"/usr/bin/ovela", "https://example.org/room/r1"}, nullptr},
      {{"/usr/bin/ovela", "ovelax://room/r1"}, nullptr},
      {{"/usr/bin/ovela", "not a link"}, nullptr},
      {{"/usr/bin/ovela", "ovela://ro%zzom"}, nullptr},  // broken escape
      {{"/usr/bin/ovela", ""}, nullptr},
      // 8 KB at most.
      {{"/usr/bin/ovela", "ovela://room/" + std::string(8192 - 13, 'r')}, "ovela://room/"},
      {{"/usr/bin/ovela", "ovela://room/" + std::string(8193 - 13, 'r')}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "(no argument)");
    const auto link = link_from_args(c.argv, schemes);
    if (c.link) {
      ASSERT_TRUE(link.has_value());
      // The long case is given by its start.
      EXPECT_EQ(link->size() > 8000 ? link->substr(0, 13) : *link, c.link);
    } else {
      // The streamed *link is evaluated only when the check fails, that is, when there is a link
      // to show.
      EXPECT_FALSE(link.has_value()) << *link;
    }
  }
}

namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An application (not running) with the deep-link plug-in, started with
// `argv`, whose log goes to a file.
struct LinkApp {
  explicit LinkApp(std::vector<std::string> argv) {
    char tmpl[] = "/tmp/ovela-link-XXXXXX";
    dir = mkdtemp(tmpl);
    auto built = ovela::config::build_context();
    // The ASSERT macros return from the function, which a constructor does not permit, so EXPECT
    // is used here.
    EXPECT_TRUE(built.is_ok());
    context.emplace(std::move(built).value());
    app.emplace(*context, std::move(argv));
    ovela::shell::LogSettings settings;
    settings.to_stdout = false;
    settings.file = dir / "Ovela.log";
    // Installed before the plug-in is registered, so the log is in place for whatever the plug-in
    // records.
    app->install_log(std::make_unique<ovela::shell::Logger>(std::move(settings)));
    auto plugin = std::make_unique<DeepLink>();
    // The pointer is taken before ownership moves to the application, and may be used only while
    // that application lives.
    links = plugin.get();
    EXPECT_TRUE(app->register_plugin(std::move(plugin)).is_ok());
  }
  ~LinkApp() {
    // The application goes first, while its context and the directory of its log still exist.
    app.reset();
    std::filesystem::remove_all(dir);
  }
  [[nodiscard]] std::string log() const { return read_file(dir / "Ovela.log"); }

  std::filesystem::path dir;
  std::optional<ovela::config::Context> context;
  std::optional<ovela::shell::App> app;
  DeepLink* links = nullptr;
};

}  // namespace

TEST(DeepLink, RefusesOverlongLinksAndRecordsOnlyTheirLength) {
  // The marker has 25 characters, so the link below is 25 + 8388608 = 8388633 bytes. Its words
  // "secret-room" would give away any part of the link copied into the log.
  const std::string marker = "ovela://room/secret-room-";
  const std::string huge = marker + std::string(8 * 1024 * 1024, 'x');
  {
    LinkApp at_start({"/usr/bin/ovela", huge});
    EXPECT_TRUE(at_start.links->current().empty());
    // Recorded once the program runs, after the log is installed.
    EXPECT_EQ(at_start.log(), "");
    // Handles what is pending in the default main context, without blocking, until nothing is
    // left. As the application is not run, the deferred record would otherwise not be written.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    const std::string log = at_start.log();
    EXPECT_NE(log.find("[WARN] refused a link of " + std::to_string(huge.size()) + " bytes"),
              std::string::npos)
        << log.substr(0, 300);
    EXPECT_EQ(log.find("secret-room"), std::string::npos);
  }
  LinkApp running({"/usr/bin/ovela", "ovela://room/r1"});
  running.links->hand_over({"/usr/bin/ovela", huge});
  // A refused link does not clear the one accepted before it.
  EXPECT_EQ(running.links->current(), std::vector<std::string>{"ovela://room/r1"});
  // For a link handed over later, the record is in the log at once, with no turn of the main loop.
  const std::string log = running.log();
  EXPECT_NE(log.find("refused a link of " + std::to_string(huge.size()) + " bytes"),
            std::string::npos);
  EXPECT_EQ(log.find("secret-room"), std::string::npos);
  // One of 8 KB still passes.
  const std::string longest = marker + std::string(8192 - marker.size(), 'x');
  running.links->hand_over({"/usr/bin/ovela", longest});
  EXPECT_EQ(running.links->current(), std::vector<std::string>{longest});
}

TEST(Text, InvalidBytesAreReplaced) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The bytes ef bf bd are U+FFFD, the replacement character. ff never occurs in UTF-8, and c3
  // alone announces a second byte that is not there. The literals are split before "b" because a
  // hex escape would take it in as another digit.
  const Case cases[] = {
      {"ovela://room/r1", "ovela://room/r1"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"a\xff"
       "b",
       "a\xef\xbf\xbd"
       "b"},
      {"\xc3", "\xef\xbf\xbd"},  // cut short
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ovela::shell::as_text(c.bytes), c.text);

  // The same replacement applies to program arguments: the valid start of the link stays and fe
  // alone is replaced.
  const char* argv[] = {"/usr/bin/ovela", "ovela://room/\xfe"};
  EXPECT_EQ(ovela::shell::program_args(2, argv),
            (std::vector<std::string>{"/usr/bin/ovela", "ovela://room/\xef\xbf\xbd"}));
}
