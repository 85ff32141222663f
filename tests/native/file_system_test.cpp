// The file commands through the real bridge of an application that is not
// running: no window, no event loop, only the plug-in and its grants.

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "config/app_config.h"
#include "plugins/plugins.h"
#include "shell/app.h"

namespace fs = std::filesystem;
using ovela::shell::App;
using ovela::shell::Json;
using ovela::shell::Reply;

namespace {

// A missing file reads as empty text, so a test that cares about the difference has to ask whether
// the file exists.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& p, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next step looks at it.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The count includes the descriptor that the directory walk itself opens. It is there in each
// count, so only differences between two counts mean something.
std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// An application with the file-system plug-in and one picked file.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the final name in place of the X characters.
    char tmpl[] = "/tmp/ovela-fs-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // Only a name so far: each test decides whether the file exists.
    picked_ = dir_ / "diagram.png";
    auto built = ovela::config::build_context();
    ASSERT_TRUE(built.is_ok());
    context_.emplace(std::move(built).value());
    // The application is built from the context, so the context has to be in place first.
    app_.emplace(*context_, std::vector<std::string>{"ovela"});
    ASSERT_TRUE(app_->register_plugin(ovela::plugins::file_system()).is_ok());
    // Allows the path while no file is there yet, which the cases that create it rely on.
    app_->allow_path(picked_.string());
  }
  void TearDown() override {
    // The application goes first, so that it is gone before its files are deleted.
    app_.reset();
    fs::remove_all(dir_);
  }

  // Sends a complete call with the bridge's own secret and returns the parsed answer. The Reply
  // refers to a local variable, so the command has to answer before handle returns.
  Json call(const std::string& key, const Json& args, const std::string& window = "main") {
    std::optional<std::string> answer;
    const Json message{{"secret", app_->bridge().secret()}, {"cmd", key}, {"args", args}};
    app_->bridge().handle(window, message.dump(),
                          Reply([&](std::string text) { answer = std::move(text); }));
    EXPECT_TRUE(answer.has_value());
    return answer ? Json::parse(*answer) : Json();
  }
  Json open(const Json& options) {
    return call("plugin:fs|open", {{"path", picked_.string()}, {"options", options}});
  }
  Json write_rid(const Json& rid, const std::string& base64) {
    return call("plugin:fs|write", {{"rid", rid}, {"data", base64}});
  }

  fs::path dir_;
  fs::path picked_;
  // Declared before the application, so that it is also destroyed after it.
  std::optional<ovela::config::Context> context_;
  std::optional<App> app_;
};

}  // namespace

TEST_F(Files, OpenHonoursItsOptions) {
  struct Case {
    const char* options;
    bool exists;          // the picked file holds "keep me" before the call
    const char* kind;     // the refusal, or nullptr when it opens
    const char* content;  // the file after writing "AB" (or after the refusal)
  };
  // Without truncation AB replaces only the first two bytes, so "keep me" becomes "ABep me";
  // append wins over write and adds at the end. Asking to read is not-allowed whatever else is
  // set. Options that ask for neither write nor append, or that join append with truncate, are
  // invalid, and so is "yes" in place of true.
  const Case cases[] = {
      {R"({"write":true})", true, nullptr, "ABep me"},
      {R"({"write":true,"truncate":false})", true, nullptr, "ABep me"},
      {R"({"write":true,"truncate":true})", true, nullptr, "AB"},
      {R"({"append":true})", true, nullptr, "keep meAB"},
      {R"({"write":true,"append":true})", true, nullptr, "keep meAB"},
      {R"({"write":true,"create":true})", false, nullptr, "AB"},
      {R"({"write":true,"createNew":true})", false, nullptr, "AB"},
      {R"({"write":true,"createNew":true})", true, "failed", "keep me"},
      {R"({"write":true})", false, "failed", nullptr},
      {R"({"read":true})", true, "not-allowed", "keep me"},
      {R"({"read":true,"write":true})", true, "not-allowed", "keep me"},
      {R"({"read":true,"write":true,"create":true})", false, "not-allowed", nullptr},
      {R"({"read":true,"truncate":true})", true, "not-allowed", "keep me"},
      {R"({})", true, "invalid", "keep me"},
      {R"(null)", true, "invalid", "keep me"},
      {R"({"truncate":true})", true, "invalid", "keep me"},
      {R"({"append":true,"truncate":true})", true, "invalid", "keep me"},
      {R"({"write":"yes","truncate":true})", true, "invalid", "keep me"},
      {R"([true])", true, "invalid", "keep me"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + (c.exists ? " on a file" : " without a file"));
    // Starts each case from the same state, as the one before may have left a file.
    fs::remove(picked_);
    if (c.exists) write(picked_, "keep me");
    const Json answer = open(Json::parse(c.options));
    if (c.kind) {
      EXPECT_EQ(answer["kind"], c.kind) << answer.dump();
    } else {
      ASSERT_TRUE(answer["ok"].is_number_unsigned()) << answer.dump();
      // QUI= is Base64 for AB, and the answer is the number of bytes written.
      EXPECT_EQ(write_rid(answer["ok"], "QUI="), (Json{{"ok", 2}}));
      EXPECT_EQ(call("plugin:resources|close", {{"rid", answer["ok"]}}), (Json{{"ok", nullptr}}));
    }
    // Checked after refusals too: a refused call must neither have emptied an existing file nor
    // created a new one, so the options have to be judged before the file is touched.
    if (c.content)
      EXPECT_EQ(read(picked_), c.content);
    else
      EXPECT_FALSE(fs::exists(picked_));
  }
}

TEST_F(Files, OpenFilesCloseWhenThePageGoes) {
  write(picked_, "");
  // Taken once the file is written and closed, so the difference below counts only what the
  // plug-in opens.
  const std::size_t before = open_descriptors();
  const Json first = open(Json{{"append", true}});
  const Json second = open(Json{{"append", true}});
  ASSERT_TRUE(first["ok"].is_number_unsigned());
  EXPECT_EQ(open_descriptors(), before + 2);

  app_->bridge().forget_window("main");
  EXPECT_EQ(open_descriptors(), before);
  // The ids die with the page that opened them: a late write fails and, as the last check shows,
  // changes nothing.
  EXPECT_EQ(write_rid(first["ok"], "QUI=")["kind"], "failed");
  EXPECT_EQ(write_rid(second["ok"], "QUI=")["kind"], "failed");
  EXPECT_EQ(read(picked_), "");
}

TEST_F(Files, OnlyAFewFilesOpenAtOnce) {
  write(picked_, "");
  std::vector<Json> rids;
  // 32 open files are allowed at once, and opening the same path again counts each time.
  for (int i = 0; i < 32; ++i) {
    const Json answer = open(Json{{"append", true}});
    ASSERT_TRUE(answer["ok"].is_number_unsigned()) << i << " " << answer.dump();
    rids.push_back(answer["ok"]);
  }
  const Json refused = open(Json{{"append", true}});
  EXPECT_EQ(refused["kind"], "failed");
  EXPECT_NE(refused["error"].get<std::string>().find("32 files are open already"),
            std::string::npos);
  EXPECT_EQ(call("plugin:resources|close", {{"rid", rids.back()}}), (Json{{"ok", nullptr}}));
  // Closing one file makes room for one more, so the limit is on files open now and not on calls
  // made.
  EXPECT_TRUE(open(Json{{"append", true}})["ok"].is_number_unsigned());
}
