// Library bundles named by their content, and the imports of the other
// bundles following them to their new names.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_ast/build.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/hash.hpp"
#include "kuv_bundler/util.hpp"

namespace lib_bundle_test {

using kuv_bundler::Bundle;
using kuv_bundler::BundleLib;
using kuv_bundler::BundleNamed;
using kuv_bundler::hash::hashed_path;
using kuv_bundler::hash::relative_import;
using kuv_common::FileName;

// The digest goes between the stem and the extension of the last path component, after a dash, and
// the folder in front stays as written. For "lib/util.min.js" the stem is "util.min" and the
// extension "js", so the digest lands just before ".js".
TEST(LibBundleName, DigestJoinsTheFileName) {
  const struct {
    const char* name;
    const char* renamed;
  } cases[] = {
      {"lib/util.js", "lib/util-1n9infs1krps7.js"},
      {"/p/out/lib.js", "/p/out/lib-1n9infs1krps7.js"},
      {"lib.js", "lib-1n9infs1krps7.js"},
      // Only the last dot starts the extension.
      {"lib/util.min.js", "lib/util.min-1n9infs1krps7.js"},
      // No extension, no dot; a leading dot does not start one.
      {"vendor", "vendor-1n9infs1krps7"},
      {".env", ".env-1n9infs1krps7"},
      {"conf/.env", "conf/.env-1n9infs1krps7"},
      // A trailing dot is an empty extension, kept.
      {"lib.", "lib-1n9infs1krps7."},
      // The file name is the last component, whatever follows it.
      {"lib/util.js/", "lib/util-1n9infs1krps7.js"},
      {"/lib.js", "/lib-1n9infs1krps7.js"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto renamed = hashed_path(c.name, "1n9infs1krps7");
    // The result is dereferenced below, so a failed one has to end the test here; the rows after
    // it are then not checked.
    ASSERT_TRUE(renamed) << renamed.error().render();
    EXPECT_EQ(*renamed, c.renamed);
  }
}

// A last component that is empty, "." or ".." gives no stem to join the digest to, so the call
// reports an error. "lib/.." counts as such a name: it does not fall back to "lib".
TEST(LibBundleName, NameWithoutFileNameFails) {
  for (const char* name : {"", "/", "lib/..", ".", ".."}) {
    SCOPED_TRACE(name);
    auto renamed = hashed_path(name, "0");
    ASSERT_FALSE(renamed) << *renamed;
    EXPECT_EQ(renamed.error().message(), "javascript file should have name");
  }
}

// The first argument is the folder the import is written from, not the importing file. From
// "/p/out/a/b" to "/p/out/lib-1a.js" the shared part is "/p/out", the two folders left over give
// "../../", and the rest of the target follows. A result that climbs nowhere starts with "./",
// which keeps it a relative specifier and not a package name.
TEST(LibBundleName, RelativeImportOfTheNewPath) {
  const struct {
    const char* dir;
    const char* target;
    const char* value;
  } cases[] = {
      {"/p/out", "/p/out/lib-1a.js", "./lib-1a.js"},
      {"/p/out/pages", "/p/out/lib-1a.js", "../lib-1a.js"},
      {"/p/out/a/b", "/p/out/lib-1a.js", "../../lib-1a.js"},
      {"/p/out", "/p/out/vendor/lib-1a.js", "./vendor/lib-1a.js"},
      {"/p/out", "/p/out", "./"},
      {"/p/out/", "/p/./out//lib-1a.js", "./lib-1a.js"},
      {"/p/out/pages/..", "/p/out/lib-1a.js", "./lib-1a.js"},
      {"/p/in", "/p/out/lib-1a.js", "../out/lib-1a.js"},
      {"out", "out/lib-1a.js", "./lib-1a.js"},
      // A ".." with nothing before it to cancel stays.
      {"../out", "../lib-1a.js", "../lib-1a.js"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " to " + c.target);
    EXPECT_EQ(relative_import(c.dir, c.target), c.value);
  }
}

// Resolves "base|specifier" pairs from a table to real files, or to names
// that are not paths when the value starts with "name:".
class NamesResolve final : public kuv_loader::Resolve {
 public:
  explicit NamesResolve(std::map<std::string, std::string> table) : table_(std::move(table)) {}
  // The key is the exact text of base and specifier, with no path clean-up on either side, and a
  // value is handed back as the table spells it. A pair without a row is an error, which is how
  // './missing.js' comes to be unresolvable.
  kuv_common::Result<FileName> resolve(const FileName& base,
                                       std::string_view specifier) const override {
    auto found = table_.find(base.text() + "|" + std::string(specifier));
    if (found == table_.end()) return kuv_common::fail("no such module");
    // The five characters of "name:" are cut off, so "name:virtual" becomes the custom name
    // "virtual".
    if (found->second.starts_with("name:")) return FileName::custom(found->second.substr(5));
    return FileName::real(found->second);
  }

 private:
  std::map<std::string, std::string> table_;
};

// What every bundle imports: the library three ways, a file that is no
// library bundle, a file that does not resolve, one resolved to a name that
// is not a path (only when asked), and the library again in an expression.
std::string importer(const std::string& lib) {
  // The tests depend on this order. In what sources() returns, entries 0 to 2 are the library, 3
  // is './other.js' and 4 is './missing.js'; dynamic_import() needs the import() as last argument
  // of the last statement. The re-export uses double quotes so that a raw text with changed quotes
  // would show.
  return "import { one } from '" + lib + "';\nexport { one as uno } from \"" + lib +
         "\";\nexport * from '" + lib +
         "';\nimport { two } from './other.js';\nimport { three } from './missing.js';\n"
         "log(one, two, three, import('" +
         lib + "'));\n";
}

// A bundler over in-memory files and a fixed resolution table. A test makes its bundles with
// bundle(), lib() or main(), passes them to finalize(), and reads the returned modules and
// `traced`. Members are destroyed in reverse order, so the bundler goes before the registry and
// globals it was built from.
struct LibFixture {
  // Declared first, so that it is in force while the other members are built and outlives them.
  kuv_common::InternScope interning;
  kuv_common::HygieneGlobals globals;
  std::shared_ptr<kuv_common::SourceRegistry> registry = kuv_common::SourceRegistry::create();
  // Borrowed: the bundler owns the loader once the constructor is done. bundle() uses the pointer
  // to parse a body directly.
  kuv_bundler::test::MemoryLoad* loader = nullptr;
  std::unique_ptr<kuv_bundler::Bundler> bundler;
  // Messages heard during finalize(), copied into strings. They add up over several calls on one
  // fixture.
  std::vector<std::string> traced;

  LibFixture() {
    // Files outside "/body" serve as entries and give a bundle its identity; those under "/body"
    // just supply trees. The imports in a body are therefore resolved from the entry's path:
    // './lib.js' in "/body/main.kuv" is looked up as "/p/out/main.kuv|./lib.js".
    const std::map<std::string, std::string> files = {
        {"/p/out/lib.js", "export const one = 1;\nexport function f(): number { return one; }\n"},
        {"/p/out/other.js", "export const two = 2;\n"},
        {"/p/out/main.kuv", "log(0);\n"},
        {"/p/out/pages/page.kuv", "log(0);\n"},
        {"generated", "log(0);\n"},
        {"/body/main.kuv", importer("./lib.js")},
        {"/body/page.kuv", importer("../lib.js")},
        {"/body/virtual.kuv", "import { v } from './virtual';\nlog(v);\n"},
    };
    // './missing.js' has no row under any base, and the library itself has a row for './lib.js'
    // alone. The "generated" row does resolve, so when that bundle's imports stay unchanged, a
    // failed lookup is not the reason.
    const std::map<std::string, std::string> table = {
        {"/p/out/main.kuv|./lib.js", "/p/out/lib.js"},
        {"/p/out/main.kuv|./other.js", "/p/out/other.js"},
        {"/p/out/main.kuv|./virtual", "name:virtual"},
        {"/p/out/pages/page.kuv|../lib.js", "/p/out/lib.js"},
        {"/p/out/pages/page.kuv|./other.js", "/p/out/other.js"},
        // Written otherwise, the same path.
        {"/p/out/lib.js|./lib.js", "/p/out/./lib.js"},
        {"generated|./lib.js", "/p/out/lib.js"},
    };
    auto load = std::make_unique<kuv_bundler::test::MemoryLoad>(registry, files);
    // Taken before the move below, which leaves `load` empty.
    loader = load.get();
    bundler = std::make_unique<kuv_bundler::Bundler>(
        globals, registry, std::move(load), std::make_unique<NamesResolve>(table),
        kuv_bundler::test::linking_only(), std::make_unique<kuv_bundler::test::NoHook>());
  }

  // A bundle of `kind` for the module loaded from `entry`, whose tree is the
  // one parsed from `body` (the entry's own when none).
  Bundle bundle(kuv_bundler::BundleKind kind, const FileName& entry, const std::string& body = "") {
    // Stays installed until the return, so that loading the entry and parsing the body both work
    // with the globals that finalize() installs later.
    kuv_common::HygieneScope installed(globals);
    auto record = bundler->load_transformed(entry, true);
    // Two ways to come back without a module: an error, or a success holding nothing. ADD_FAILURE
    // marks the test failed but does not stop it, so a bundle with an empty module is returned for
    // the caller to go on with.
    if (!record || !*record) {
      ADD_FAILURE() << (record ? "nothing loaded" : record.error().render());
      return Bundle{.kind = std::move(kind), .id = {}, .module = {}, .deps = {}, .added_code = {}};
    }
    // The id is the entry's even when the tree comes from a body. It ties the bundle to the path
    // its imports are resolved from.
    Bundle made{.kind = std::move(kind), .id = (*record)->id, .module = {}, .deps = {}, .added_code = {}};
    if (body.empty()) {
      // Copied, so that a test can change the bundle's tree while the record keeps its own.
      made.module = *(*record)->module;
      return made;
    }
    auto parsed = loader->load(FileName::real(body));
    if (!parsed) {
      ADD_FAILURE() << parsed.error().render();
      return made;
    }
    made.module = std::move(parsed->module);
    return made;
  }
  // The bundle's name equals the path its file is loaded from and the path the table gives for the
  // library, which lets an import be matched to this bundle.
  Bundle lib() { return bundle(BundleLib{"/p/out/lib.js"}, FileName::real("/p/out/lib.js")); }
  Bundle main() {
    return bundle(BundleNamed{"main"}, FileName::real("/p/out/main.kuv"), "/body/main.kuv");
  }

  // Takes the bundles over, so whatever a test wants to compare with has to be read from them
  // before the call. The trace listener is in place for the length of this call.
  kuv_common::Result<std::vector<Bundle>> finalize(std::vector<Bundle> bundles) {
    kuv_common::HygieneScope installed(globals);
    kuv_bundler::hash::TraceScope listening(
        [this](std::string_view message) { traced.emplace_back(message); });
    return bundler->finalize(std::move(bundles));
  }
};

// The sources of the module's imports and re-exports, in order, with each
// one's raw text.
std::vector<std::string> sources(const kuv_ast::Module& module) {
  std::vector<std::string> out;
  for (const kuv_ast::ModuleItem& item : module.body) {
    // Null for an item that has no source, such as a plain statement. Those are skipped, so an
    // index into the result counts imports and re-exports, not module items.
    const kuv_ast::Str* src = kuv_bundler::import_source(item);
    if (src == nullptr) continue;
    // The value and the raw text are shown side by side because a rename changes the first and
    // leaves the second. An untouched import reads "./lib.js (raw './lib.js')".
    out.push_back(std::string(src->value.view()) + " (raw " +
                  std::string(src->raw ? src->raw->view() : "none") + ")");
  }
  return out;
}

// The source of `import(...)`, the last argument of the module's last
// statement, a call.
std::string dynamic_import(const kuv_ast::Module& module) {
  // Returned whenever a step down the tree finds another shape. It equals no specifier used here,
  // so a comparison fails with a readable text where a null would have been dereferenced.
  const std::string none = "no import() at the end";
  if (module.body.empty()) return none;
  const auto* stmt = std::get_if<kuv_ast::Stmt>(&module.body.back().base());
  const auto* expr = stmt ? kuv_ast::get_node_if<kuv_ast::ExprStmt>(&stmt->base()) : nullptr;
  const auto* log = expr ? kuv_ast::get_node_if<kuv_ast::CallExpr>(&expr->expr->base()) : nullptr;
  if (log == nullptr || log->args.empty()) return none;
  const auto* call = kuv_ast::get_node_if<kuv_ast::CallExpr>(&log->args.back().expr->base());
  if (call == nullptr || call->args.empty()) return none;
  const auto* lit = kuv_ast::get_node_if<kuv_ast::Lit>(&call->args.front().expr->base());
  const auto* str = lit ? kuv_ast::get_node_if<kuv_ast::Str>(&lit->base()) : nullptr;
  return str ? std::string(str->value.view()) : none;
}

// Finalizing turns a library bundle into a named one, and its new path is read here. A bundle
// still of another kind is reported with its kind and gives an empty name.
std::string kind_name(const Bundle& bundle) {
  const auto* named = std::get_if<BundleNamed>(&bundle.kind);
  EXPECT_NE(named, nullptr) << kuv_bundler::debug(bundle.kind);
  return named != nullptr ? named->name : "";
}

TEST(LibBundle, EmptyModuleWithoutPackageIsNamedWithDigestZero) {
  LibFixture f;
  Bundle empty = f.bundle(BundleLib{"lib.js"}, FileName::real("/p/out/main.kuv"));
  // Only the tree is emptied; the id still belongs to a loaded module.
  empty.module = kuv_ast::Module{};
  auto finalized = f.finalize({});
  ASSERT_TRUE(finalized) << finalized.error().render();
  EXPECT_TRUE(finalized->empty());
  std::vector<Bundle> one;
  one.push_back(std::move(empty));
  finalized = f.finalize(std::move(one));
  ASSERT_TRUE(finalized) << finalized.error().render();
  ASSERT_EQ(finalized->size(), 1u);
  // The digest of a module with no items is "0", joined to "lib.js" in the usual way.
  EXPECT_EQ(kind_name((*finalized)[0]), "lib-0.js");
}

TEST(LibBundle, NamedByTheDigestOfItsFinalizedModule) {
  LibFixture f;
  std::vector<Bundle> bundles;
  bundles.push_back(f.main());
  bundles.push_back(f.lib());
  const kuv_ast::Module loaded = bundles[1].module;
  auto finalized = f.finalize(std::move(bundles));
  ASSERT_TRUE(finalized) << finalized.error().render();
  ASSERT_EQ(finalized->size(), 2u);
  EXPECT_EQ(kind_name((*finalized)[0]), "main");
  // Recomputed from the tree that finalizing returned, so the test holds no fixed digest and
  // checks that name and final content agree.
  auto digest = kuv_bundler::hash::calc_hash(f.registry, (*finalized)[1].module);
  ASSERT_TRUE(digest) << digest.error().render();
  EXPECT_EQ(kind_name((*finalized)[1]), "/p/out/lib-" + *digest + ".js");
  // Renaming changes the kind but not the id: loading the same file again gives the same one.
  EXPECT_EQ((*finalized)[1].id, f.lib().id);
  // The digest follows the content.
  auto other = kuv_bundler::hash::calc_hash(f.registry, f.main().module);
  ASSERT_TRUE(other);
  EXPECT_NE(*other, *digest);
}

TEST(LibBundle, ImportsFollowTheLibraryToItsNewName) {
  const struct {
    const char* entry;
    const char* body;
    // The library's old path as the body writes it, and the folder its new
    // path is given from.
    const char* written;
    // Put in front of the library's new file name to form the expected specifier, "../" for a page
    // one folder further down.
    const char* lib_import;
  } cases[] = {
      {"/p/out/main.kuv", "/body/main.kuv", "./lib.js", "./"},
      {"/p/out/pages/page.kuv", "/body/page.kuv", "../lib.js", "../"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    LibFixture f;
    std::vector<Bundle> bundles;
    bundles.push_back(f.bundle(BundleNamed{"main"}, FileName::real(c.entry), c.body));
    bundles.push_back(f.lib());
    // Read now because the bundles are moved into finalize() below.
    const std::vector<std::string> before = sources(bundles[0].module);
    ASSERT_EQ(before.size(), 5u);
    const std::string lib_raw = c.written;
    auto finalized = f.finalize(std::move(bundles));
    ASSERT_TRUE(finalized) << finalized.error().render();
    const std::string renamed = kind_name((*finalized)[1]);
    ASSERT_TRUE(renamed.starts_with("/p/out/lib-")) << renamed;
    // Cutting the seven characters of "/p/out/" leaves "lib-", the digest and ".js". For the page
    // the expected value is then "../lib-", the digest and ".js".
    const std::string now = c.lib_import + renamed.substr(std::string("/p/out/").size());
    // The raw texts stay as written; only the values follow.
    EXPECT_EQ(sources((*finalized)[0].module), (std::vector<std::string>{
                                                   now + " (raw '" + lib_raw + "')",
                                                   now + " (raw \"" + lib_raw + "\")",
                                                   now + " (raw '" + lib_raw + "')",
                                                   before[3],
                                                   before[4],
                                               }));
    // A dynamic import is an expression, left as written.
    EXPECT_EQ(dynamic_import((*finalized)[0].module), lib_raw);
    // './missing.js' did not resolve, yet nothing is traced: such an import is passed over
    // silently and finalizing goes on.
    EXPECT_TRUE(f.traced.empty());
  }
}

TEST(LibBundle, ASingleBundleKeepsItsImports) {
  // The library imports its own old path: beside another bundle that is
  // rewritten, alone it is not.
  for (const bool alone : {true, false}) {
    SCOPED_TRACE(alone ? "alone" : "beside another bundle");
    LibFixture f;
    std::vector<Bundle> bundles;
    // The library gets the importing body as its tree, so './lib.js' is looked up from
    // "/p/out/lib.js" and comes back as "/p/out/./lib.js". Matching it to "/p/out/lib.js" takes a
    // comparison of paths, not of text.
    bundles.push_back(
        f.bundle(BundleLib{"/p/out/lib.js"}, FileName::real("/p/out/lib.js"), "/body/main.kuv"));
    if (!alone)
      bundles.push_back(f.bundle(BundleNamed{"page"}, FileName::real("/p/out/pages/page.kuv")));
    const std::vector<std::string> before = sources(bundles[0].module);
    ASSERT_EQ(before.size(), 5u);
    auto finalized = f.finalize(std::move(bundles));
    ASSERT_TRUE(finalized) << finalized.error().render();
    // The library takes its new name in both runs; what differs is whether imports follow it.
    const std::string renamed = kind_name((*finalized)[0]);
    ASSERT_TRUE(renamed.starts_with("/p/out/lib-")) << renamed;
    const std::vector<std::string> after = sources((*finalized)[0].module);
    ASSERT_EQ(after.size(), before.size());
    // Both checks compare a condition with `alone`, so each covers the two runs: unchanged when
    // alone, otherwise pointing to the new name.
    EXPECT_EQ(after[0] == before[0], alone) << after[0];
    EXPECT_EQ(after[0].starts_with("./lib-"), !alone) << after[0];
    EXPECT_EQ(after[3], before[3]);
  }
}

TEST(LibBundle, ABundleNotFromARealFileIsSkipped) {
  LibFixture f;
  std::vector<Bundle> bundles;
  bundles.push_back(
      f.bundle(BundleNamed{"generated"}, FileName::custom("generated"), "/body/main.kuv"));
  bundles.push_back(f.main());
  bundles.push_back(f.lib());
  const std::vector<std::string> before = sources(bundles[0].module);
  auto finalized = f.finalize(std::move(bundles));
  ASSERT_TRUE(finalized) << finalized.error().render();
  EXPECT_EQ(sources((*finalized)[0].module), before);
  // One message for the whole bundle, though it holds five imports and re-exports.
  EXPECT_EQ(f.traced, std::vector<std::string>{"Cannot rename: not a real file"});
  // Finalizing went on: the bundle after it follows the library.
  const std::vector<std::string> followed = sources((*finalized)[1].module);
  ASSERT_FALSE(followed.empty());
  EXPECT_TRUE(followed[0].starts_with("./lib-")) << followed[0];
}

// Unlike an import that does not resolve, which is left as it is, one that resolves to something
// other than a path ends finalizing with an error.
TEST(LibBundle, AnImportResolvedToANameThatIsNoPathFails) {
  LibFixture f;
  std::vector<Bundle> bundles;
  bundles.push_back(
      f.bundle(BundleNamed{"main"}, FileName::real("/p/out/main.kuv"), "/body/virtual.kuv"));
  bundles.push_back(f.lib());
  auto finalized = f.finalize(std::move(bundles));
  ASSERT_FALSE(finalized);
  EXPECT_EQ(finalized.error().message(), "rename_bundles called with non-path module");
}

// Each row breaks one of the two things a new name needs. "/p/out/.." has a printable module but
// no file name to join a digest to; the other row has a good name but a module that cannot be
// printed, and so not hashed.
TEST(LibBundle, ALibraryThatCannotBeNamedFailsFinalizing) {
  const struct {
    const char* what;
    const char* name;
    // False adds an export to the tree that the printer refuses.
    bool printable;
    const char* message;
    // How the first cause must start, or null when the error must carry no cause.
    const char* cause;
  } cases[] = {
      {"no file name", "/p/out/..", true, "javascript file should have name", nullptr},
      // `export v from 'mod'`, which Kotlin cannot express.
      {"not printable", "/p/out/lib.js", false, "failed to emit module to calculate hash",
       "not implemented: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LibFixture f;
    std::vector<Bundle> bundles;
    bundles.push_back(f.bundle(BundleLib{c.name}, FileName::real("/p/out/lib.js")));
    if (!c.printable) {
      kuv_ast::NamedExport reexport{.span = {}, .specifiers = {}, .src = std::nullopt};
      reexport.specifiers.emplace_back(
          kuv_ast::ExportDefaultSpecifier{.exported = kuv_ast::build::ident("v")});
      // Added to the bundle's own copy of the tree after loading, so the loaded file itself stays
      // printable.
      bundles[0].module.body.emplace_back(kuv_ast::ModuleDecl(std::move(reexport)));
    }
    // The failure ends finalizing, bundles after it or not.
    bundles.push_back(f.main());
    auto finalized = f.finalize(std::move(bundles));
    ASSERT_FALSE(finalized);
    EXPECT_EQ(finalized.error().message(), c.message);
    if (c.cause == nullptr) {
      EXPECT_TRUE(finalized.error().causes().empty()) << finalized.error().render();
    } else {
      // The printer's error is kept as a cause under the general message. Its start alone is
      // compared, and the list must be non-empty before front() is called.
      ASSERT_FALSE(finalized.error().causes().empty());
      EXPECT_TRUE(finalized.error().causes().front().starts_with(c.cause))
          << finalized.error().render();
    }
  }
}

}  // namespace lib_bundle_test
