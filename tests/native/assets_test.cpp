/*
 * Checks the embedded assets in three layers: the perfect-hash map that finds an entry by path,
 * the resolver that turns a request path into an entry, and the serving step that decompresses it
 * and attaches a media type and, for HTML, a policy. Some tests walk the built-in table and
 * compare it with the files under OVELA_DIST_DIR; others build an OwnTable from a few literal
 * files, so that missing, corrupt or large entries can be tried. Expected hashes are computed here
 * from the decompressed bytes, and literal files are compressed here too.
 */
#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "assets/phf_build.h"
#include "assets/resolver.h"
#include "config/app_config.h"

namespace fs = std::filesystem;
using namespace ovela::assets;

namespace {

// Gives the form a content policy uses for a hash: SHA-256 of the raw bytes in padded Base64, with
// the sha256- prefix and single quotes around it. 32 digest bytes become 44 Base64 characters, so
// the result has 53.
std::string policy_hash(const std::vector<std::uint8_t>& bytes) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, bytes.data(), static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  // Goes in as the room in digest and comes back as the number of bytes written, which the Base64
  // step then encodes.
  gsize len = sizeof digest;
  // Reading the digest closes the checksum to further updates, so each call makes and frees its
  // own.
  g_checksum_get_digest(sum, digest, &len);
  g_checksum_free(sum);
  gchar* b64 = g_base64_encode(digest, len);
  std::string out = std::string("'sha256-") + b64 + "'";
  g_free(b64);
  return out;
}

// Compresses at quality 5 with a 22-bit window. The buffer starts at the encoder's upper bound and
// is cut down afterwards, because size goes in as capacity and comes back as the compressed
// length.
std::vector<std::uint8_t> brotli(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, 22, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Binary mode and stream-buffer iterators keep whitespace and line ends as they are. A file that
// cannot be opened reads as empty.
std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const AssetTable& table() { return embedded_assets(); }

// The context is built once, on first use, and is static because the returned reference points
// into it.
const ovela::config::ContentSecurityPolicy& policy() {
  static const auto ctx = ovela::config::build_context();
  return ctx.value().config.security_policy;
}

// A small table of our own, built the way the packer builds one.
struct OwnTable {
  // paths and data are filled in step, so one index names the same file in both. They stay
  // members, as do the displacements and entries, so that the parts live as long as the table made
  // from them.
  std::vector<std::string> paths;
  std::vector<std::vector<std::uint8_t>> data;
  std::vector<Displacement> displacements;
  std::vector<AssetEntry> entries;
  AssetTable table;

  explicit OwnTable(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files) {
    for (auto& [p, d] : files) {
      paths.push_back(p);
      data.push_back(std::move(d));
    }
    // Paths have to be distinct: equal keys hash alike, and no perfect hash can part them.
    auto layout = build_phf(paths);
    displacements = layout->displacements;
    // order[slot] is the input index of the file that belongs on that slot. With an order of 2, 0,
    // 1 the third file given becomes entries[0].
    for (const std::size_t i : layout->order) entries.push_back({paths[i], data[i]});
    table.files = {layout->key, displacements, entries};
  }
};

}  // namespace

TEST(PerfectHash, EveryPathOnItsOwnSlotAndNothingElse) {
  std::vector<std::string> paths;
  // Distinct multiples give distinct paths of varying length, from chunk-0 to chunk-1932236.
  for (int i = 0; i < 245; ++i)
    paths.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
  auto layout = build_phf(paths);
  ASSERT_TRUE(layout.has_value());
  // 245 keys over 49 displacements make five keys to a displacement on average.
  EXPECT_EQ(layout->displacements.size(), 49u);
  std::vector<AssetEntry> entries;
  for (const std::size_t i : layout->order) entries.push_back({paths[i], {}});
  const PhfMap<AssetEntry> map{layout->key, layout->displacements, entries};
  std::set<const AssetEntry*> seen;
  for (std::size_t slot = 0; slot < entries.size(); ++slot) {
    const AssetEntry* found = map.find(entries[slot].path);
    // Comparing addresses rather than contents shows that the key leads to this very slot.
    ASSERT_EQ(found, &entries[slot]);
    seen.insert(found);
  }
  EXPECT_EQ(seen.size(), paths.size());
  // A perfect hash also sends unknown strings to some slot, so a lookup has to compare the stored
  // path. These are near misses: .js turned into .jt, a slash added, and the leading slash
  // dropped.
  for (const auto& p : paths) {
    std::string off = p;
    off.back() = static_cast<char>(off.back() + 1);
    EXPECT_EQ(map.find(off), nullptr) << off;
    EXPECT_EQ(map.find(p + "/"), nullptr);
    EXPECT_EQ(map.find(p.substr(1)), nullptr);
  }
  EXPECT_EQ(map.find(""), nullptr);
}

// With no entries there is no slot to point at, so the lookup has to answer null instead of
// working one out.
TEST(PerfectHash, EmptyMapFindsNothing) {
  const PhfMap<AssetEntry> map{};
  EXPECT_EQ(map.find("/index.html"), nullptr);
}

TEST(EmbeddedAssets, HoldsEveryBuiltFileByteForByte) {
  std::size_t count = 0;
  for (const auto& e : fs::recursive_directory_iterator(OVELA_DIST_DIR)) {
    if (!e.is_regular_file()) continue;
    ++count;
    const std::string path = "/" + fs::relative(e.path(), OVELA_DIST_DIR).generic_string();
    const AssetEntry* entry = table().find(path);
    ASSERT_NE(entry, nullptr) << path;
    auto bytes = decompress(entry->data);
    ASSERT_TRUE(bytes.is_ok()) << bytes.error();
    EXPECT_EQ(bytes.value(), read_file(e.path())) << path;
  }
  // Each built file was found above, so equal counts mean that the table holds nothing beyond the
  // build.
  EXPECT_EQ(table().files.entries.size(), count);
  for (const AssetEntry& entry : table().files.entries) EXPECT_EQ(table().find(entry.path), &entry);
}

TEST(EmbeddedAssets, ScriptHashesCoverEveryScriptAndAreSorted) {
  std::set<std::string> listed;
  std::vector<std::string> order;
  for (const ContentHash& h : table().global_hashes) {
    EXPECT_EQ(h.kind, HashKind::Script);
    // The set answers membership and drops duplicates, while order keeps the table's own sequence
    // for the sort check.
    listed.insert(std::string(h.source));
    order.emplace_back(h.source);
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  std::size_t scripts = 0;
  for (const AssetEntry& entry : table().files.entries) {
    const std::string_view p = entry.path;
    if (!(p.ends_with(".js") || p.ends_with(".mjs"))) continue;
    ++scripts;
    auto bytes = decompress(entry.data);
    ASSERT_TRUE(bytes.is_ok());
    EXPECT_TRUE(listed.count(policy_hash(bytes.value()))) << p;
  }
  EXPECT_GT(scripts, 0u);
  // Each script's hash is in the set, so equal sizes also rule out a leftover hash without a
  // script. Two scripts with the same bytes would share one hash and fail here.
  EXPECT_EQ(listed.size(), scripts);
}

TEST(EmbeddedAssets, InlineHashOfTheBootScript) {
  const AssetEntry* index = table().find("/index.html");
  ASSERT_NE(index, nullptr);
  const std::string html = as_text(decompress(index->data).value());
  // The boot page's one inline script: the text between its tags.
  const std::size_t open = html.find("<script>");
  ASSERT_NE(open, std::string::npos);
  // The opening tag is 8 characters long. The hash covers the exact text after it, whitespace
  // included, so one byte too many or too few would give another hash.
  const std::size_t body = open + 8;
  const std::size_t close = html.find("</script>", body);
  const std::string script = html.substr(body, close - body);
  const std::vector<std::uint8_t> bytes(script.begin(), script.end());

  const InlineHashes* page = table().inline_hashes.find("/index.html");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->hashes.size(), 1u);
  EXPECT_EQ(page->hashes[0].source, policy_hash(bytes));

  const auto all = table().hashes_for_page("/index.html");
  // The global hashes come first and the page's own last. A path without inline hashes gets the
  // global ones alone.
  EXPECT_EQ(all.size(), table().global_hashes.size() + 1);
  EXPECT_EQ(all.back().source, page->hashes[0].source);
  EXPECT_EQ(table().hashes_for_page("/assets/none.js").size(), table().global_hashes.size());
}

TEST(Resolver, RequestPathsToStoredFiles) {
  std::string script;
  // Takes the name from the table, as built file names may change; the last match wins.
  for (const AssetEntry& e : table().files.entries)
    if (e.path.ends_with(".js") && e.path.starts_with("/assets/")) script = std::string(e.path);
  ASSERT_FALSE(script.empty());
  struct Case {
    std::string request;
    std::string expected;
  };
  // A missing leading slash is added and a trailing one ignored, and /index finds its .html file.
  // What matches no file gets the boot page, even with dots in it, as in thread.r1.42, or with a
  // .js ending.
  const Case cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"index.html", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index", "/index.html"},
      {script, script},
      {script.substr(1), script},
      {script + "/", script},
      {"/dashboard/rooms/room-1", "/index.html"},
      {"/dashboard/rooms/thread.r1.42/", "/index.html"},
      {"/login", "/index.html"},
      {"/assets/missing-chunk.js", "/index.html"},
  };
  for (const Case& c : cases) {
    const AssetEntry* e = resolve(table(), c.request);
    ASSERT_NE(e, nullptr) << c.request;
    EXPECT_EQ(e->path, c.expected) << c.request;
  }
}

// /about has no exact entry and finds /about.html. /docs has neither an exact entry nor
// /docs.html, so its index page answers, with or without the trailing slash. Only /elsewhere is
// left for the boot page.
TEST(Resolver, TriesHtmlAndIndexBeforeTheBootPage) {
  OwnTable own({{"/index.html", brotli("boot")},
                {"/about.html", brotli("about")},
                {"/docs/index.html", brotli("docs")}});
  EXPECT_EQ(resolve(own.table, "/about")->path, "/about.html");
  EXPECT_EQ(resolve(own.table, "/docs")->path, "/docs/index.html");
  EXPECT_EQ(resolve(own.table, "/docs/")->path, "/docs/index.html");
  EXPECT_EQ(resolve(own.table, "/elsewhere")->path, "/index.html");
}

// The boot page is a table entry like the others: without it resolve answers null, and serve turns
// that into an error naming the requested path.
TEST(Resolver, WithoutBootPageAMissingPathIsNotFound) {
  OwnTable own({{"/a.js", brotli("a")}});
  EXPECT_EQ(resolve(own.table, "/b.js"), nullptr);
  auto served = serve(own.table, "/b.js", policy());
  ASSERT_FALSE(served.is_ok());
  EXPECT_EQ(served.error(), "asset not found: /b.js");
}

TEST(Serve, HtmlCarriesPolicyWithAllHashes) {
  // This path names no stored file, so the boot page is served and the policy must carry the
  // hashes of /index.html, not those of the request path.
  auto served = serve(table(), "/dashboard/home", policy());
  ASSERT_TRUE(served.is_ok()) << served.error();
  EXPECT_EQ(served.value().media_type, "text/html");
  const std::string& csp = served.value().content_security_policy;
  std::string expected_scripts = "script-src 'self' 'unsafe-eval'";
  for (const ContentHash& h : table().hashes_for_page("/index.html"))
    expected_scripts += " " + std::string(h.source);
  // Including the start of the next directive proves that nothing follows the hashes within
  // script-src.
  EXPECT_NE(csp.find(expected_scripts + "; style-src"), std::string::npos) << csp;
  // Searching backwards from position 0 can match only at the very start.
  EXPECT_EQ(csp.rfind("default-src 'self'; ", 0), 0u);
  EXPECT_TRUE(csp.ends_with("; base-uri 'self'"));
}

TEST(Serve, ScriptsAreJavaScriptWithoutPolicy) {
  for (const AssetEntry& e : table().files.entries) {
    if (!e.path.ends_with(".js")) continue;
    // The policy is passed in just as for a page, yet the answer must leave it out.
    auto served = serve(table(), e.path, policy());
    ASSERT_TRUE(served.is_ok());
    EXPECT_EQ(served.value().media_type, "text/javascript");
    EXPECT_TRUE(served.value().content_security_policy.empty());
  }
}

TEST(Serve, CorruptStreamFailsOnlyItsOwnRequest) {
  // Half of a real stream begins well and ends too early, which is a different failure from bytes
  // that were never Brotli.
  auto truncated = brotli(std::string(5000, 'z') + "tail");
  truncated.resize(truncated.size() / 2);
  OwnTable own({{"/index.html", brotli("<html></html>")},
                {"/good.js", brotli("console.log(1)")},
                {"/garbage.js", {0xff, 0xff, 0xff, 0xff, 0x00, 0x12}},
                {"/truncated.js", truncated}});
  for (const char* bad : {"/garbage.js", "/truncated.js"}) {
    auto served = serve(own.table, bad, policy());
    ASSERT_FALSE(served.is_ok()) << bad;
    EXPECT_NE(served.error().find("corrupt Brotli stream"), std::string::npos) << served.error();
  }
  // The same table still serves its other files after two failures, so a bad entry leaves nothing
  // behind.
  auto good = serve(own.table, "/good.js", policy());
  ASSERT_TRUE(good.is_ok());
  EXPECT_EQ(as_text(good.value().body), "console.log(1)");
  EXPECT_TRUE(serve(own.table, "/index.html", policy()).is_ok());
}

// About 2.3 MB of repetitive text compresses to far less, so the output has to grow well beyond
// the size of the input without losing its tail.
TEST(Serve, LargeFileDecompressesWhole) {
  std::string big;
  for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i) + "\n";
  OwnTable own({{"/index.html", brotli("x")}, {"/big.txt", brotli(big)}});
  auto served = serve(own.table, "/big.txt", policy());
  ASSERT_TRUE(served.is_ok());
  EXPECT_EQ(as_text(served.value().body), big);
}

// .js and .mjs share one type, and a path without an extension falls back to plain bytes.
TEST(MediaType, ByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},           {"/assets/a-1.js", "text/javascript"},
      {"/sw.mjs", "text/javascript"},         {"/assets/app.css", "text/css"},
      {"/assets/f.woff2", "font/woff2"},      {"/assets/f.woff", "font/woff"},
      {"/assets/f.ttf", "font/ttf"},          {"/icon.png", "image/png"},
      {"/icon.svg", "image/svg+xml"},         {"/favicon.ico", "image/x-icon"},
      {"/notif.mp3", "audio/mpeg"},           {"/x.json", "application/json"},
      {"/noext", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(media_type(path), type) << path;
}
