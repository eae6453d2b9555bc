// The file loader of every shared compiler instance: files read through a
// source registry pass the preprocessor with the defines of the instance's
// platform, so the parser only ever sees preprocessed text.
#pragma once

#include <optional>
#include <string>

#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"

namespace kuv_preprocessor {

// What the loader makes of a file's text: the preprocessor run with the
// defines of `platform` ("APP" and the platform's own name; none when it is
// empty), `.vue` files by their script block. `path` decides the `.vue` rule
// and names the file in errors. The real loader and loaders over texts held
// in memory share it, so both hand the parser the same text.
kuv_common::Result<std::string> preprocess_text(std::string_view path, std::string_view text,
                                                std::string_view platform);

class PreprocessorRealFileLoader final : public kuv_common::FileLoader {
 public:
  // Without a platform, each read takes it from KUV_PLATFORM.
  explicit PreprocessorRealFileLoader(std::optional<std::string> platform = std::nullopt)
      : platform_(std::move(platform)) {}

  bool file_exists(std::string_view path) const override;
  std::optional<std::string> abs_path(std::string_view path) const override;
  kuv_common::Result<std::string> read_file(std::string_view path) const override;

  const std::optional<std::string>& platform() const { return platform_; }

 private:
  std::optional<std::string> platform_;
};

}  // namespace kuv_preprocessor
