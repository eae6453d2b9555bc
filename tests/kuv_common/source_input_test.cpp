#include "kuv_common/source_input.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

using SourceInputTest = kuv_test::ScratchDir;

// The whole text through `read`, or the failure's text.
std::string read_all(kuv_common::SourceInput& input) {
  std::string text;
  char buffer[3];  // small: the text takes several reads
  while (true) {
    auto n = input.read(buffer, sizeof buffer);
    if (!n) return "failed: " + n.error().text(kuv_common::os_error_text);
    if (*n == 0) return text;
    text.append(buffer, *n);
  }
}

TEST_F(SourceInputTest, ReadsARegularFileWhole) {
  std::ofstream(dir / "a.kuv") << "let a = 1;\n";
  auto input = kuv_common::SourceInput::open((dir / "a.kuv").string());
  ASSERT_TRUE(input);
  EXPECT_EQ(input->size(), 11u);
  EXPECT_EQ(read_all(*input), "let a = 1;\n");
}

TEST_F(SourceInputTest, RefusesWhatCannotBeASource) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir / "folder");
  {
    // Sparse: a file one byte longer than a source may be, without the disk.
    std::ofstream(dir / "huge");
    fs::resize_file(dir / "huge", kuv_common::kMaxSourceBytes + 1);
    std::ofstream(dir / "largest");
    fs::resize_file(dir / "largest", kuv_common::kMaxSourceBytes);
  }
  const std::string max = std::to_string(kuv_common::kMaxSourceBytes);
  struct Case {
    std::string path;
    int err;
    std::string refusal;
  } cases[] = {
      // Opening a FIFO with no writer would wait for one; it is refused at once.
      {(dir / "fifo").string(), 0, "not a regular file: " + (dir / "fifo").string()},
      {"/dev/zero", 0, "not a regular file: /dev/zero"},
      {(dir / "folder").string(), 0, "not a regular file: " + (dir / "folder").string()},
      {(dir / "huge").string(), 0,
       "file too large: " + (dir / "huge").string() + " (a source has at most " + max + " bytes)"},
      {(dir / "missing").string(), ENOENT, ""},
      {(dir / "a.kuv").string() + std::string(1, '\0') + "x", EINVAL, ""},
  };
  // A reader that waited on the FIFO, or read /dev/zero to its end, would
  // never return: the checks run in a child process with a time limit, and
  // report what differs on its error stream.
  EXPECT_EXIT(
      {
        ::alarm(20);
        std::string wrong;
        for (const auto& c : cases) {
          auto input = kuv_common::SourceInput::open(c.path);
          if (input) {
            wrong += c.path + ": opened\n";
          } else if (input.error().err != c.err || input.error().refusal != c.refusal) {
            wrong += c.path + ": " + std::to_string(input.error().err) + " " +
                     input.error().refusal + "\n";
          }
        }
        std::fputs(wrong.c_str(), stderr);
        std::exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The largest source the registry can hold is opened.
  auto largest = kuv_common::SourceInput::open((dir / "largest").string());
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->size(), kuv_common::kMaxSourceBytes);
}

TEST(InputFailure, TextIsTheRefusalOrTheReadersDescription) {
  auto describe = [](int err) { return "error " + std::to_string(err); };
  EXPECT_EQ((kuv_common::InputFailure{2, {}}).text(describe), "error 2");
  EXPECT_EQ((kuv_common::InputFailure{0, "not a regular file: x"}).text(describe),
            "not a regular file: x");
}

}  // namespace
