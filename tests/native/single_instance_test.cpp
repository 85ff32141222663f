#include "plugins/single_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/identity.h"
#include "plugins/deep_link.h"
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "(no argument)");
    const auto link = link_from_args(c.argv, schemes);
    if (c.link) {
      ASSERT_TRUE(link.has_value());
      EXPECT_EQ(*link, c.link);
    } else {
      EXPECT_FALSE(link.has_value()) << *link;
    }
  }
}

TEST(Text, InvalidBytesAreReplaced) {
  struct Case {
    std::string bytes;
    std::string text;
  };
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

  const char* argv[] = {"/usr/bin/ovela", "ovela://room/\xfe"};
  EXPECT_EQ(ovela::shell::program_args(2, argv),
            (std::vector<std::string>{"/usr/bin/ovela", "ovela://room/\xef\xbf\xbd"}));
}
