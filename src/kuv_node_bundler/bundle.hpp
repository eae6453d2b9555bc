// The work of the bundle requests (`bundleKotlin`, `bundleSwift`) on the
// thread that runs them: read the options, load the entry with everything it
// reaches, link and finish the bundles, print each with the target's pass
// chain and printer, and write the first with its source map.
//
// The two targets take one road; they differ in the options record, the
// pass chain with its settings, the printer and how a Swift print ends. The
// loader takes the options as Kotlin options whatever the target: a Kotlin
// request hands it a copy of its own reading, a Swift request reads the text
// a second time.
//
// Nothing is loaded before the outputs' places are known to lie under their
// directories, and nothing is written before every bundle has printed.
#pragma once

#include <memory>
#include <string_view>

#include "kuv/compiler.hpp"
#include "kuv/output.hpp"
#include "kuv/request.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_loader/file_system.hpp"

namespace kuv_node_bundler {

// One request on `compiler` (the instance of the target's platform). `hook`
// tells the bundler what `import.meta` holds. `may_replace` is asked once
// the outputs are complete, before they replace their destinations
// (`kuv::emit_output`). Never throws: an internal failure is a `Failed`
// outcome whose message starts "failed to handle: ".
kuv::RequestOutcome bundle_kotlin(kuv::Compiler& compiler, std::string_view options_text,
                                  std::unique_ptr<kuv_bundler::Hook> hook,
                                  kuv::ReplaceGate may_replace);
kuv::RequestOutcome bundle_swift(kuv::Compiler& compiler, std::string_view options_text,
                                 std::unique_ptr<kuv_bundler::Hook> hook,
                                 kuv::ReplaceGate may_replace);

// The same, with imports resolved over `files` instead of the disk, for
// programs whose files `compiler`'s registry reads from elsewhere (held in
// memory): the registry reads the modules, `files` answers what resolution
// asks. The requests above list the disk's directories once per request.
kuv::RequestOutcome bundle_kotlin(kuv::Compiler& compiler, std::string_view options_text,
                                  std::unique_ptr<kuv_bundler::Hook> hook,
                                  kuv::ReplaceGate may_replace,
                                  std::shared_ptr<const kuv_loader::FileSystem> files);
kuv::RequestOutcome bundle_swift(kuv::Compiler& compiler, std::string_view options_text,
                                 std::unique_ptr<kuv_bundler::Hook> hook,
                                 kuv::ReplaceGate may_replace,
                                 std::shared_ptr<const kuv_loader::FileSystem> files);

}  // namespace kuv_node_bundler
