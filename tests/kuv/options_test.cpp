/*
 * Feeds JSON texts to the three option readers and checks either the record that comes back or the
 * exact failure message with its line and column. Most checks go through `outcome`, which reduces
 * a read to one string, so that success and failure compare alike. The output records get a second
 * check driven by a table: each entry pairs a key and its JSON value with setters, and the record
 * read from text must equal one built from the defaults by those setters. That table also builds
 * the positional form, so its order is part of the test.
 */
#include "kuv/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

using kuv::read_kotlin_options;
using kuv::read_parse_options;
using kuv::read_swift_options;

// Reads the text as the given request's options and returns the failure
// message, or "ok".
template <typename F>
std::string outcome(F reader, std::string_view text) {
  // The reader returns a value or an error; only the error's message is kept, so a test that needs
  // the record calls the reader itself.
  auto r = reader(text);
  return r ? "ok" : r.error().message;
}

std::string kotlin(std::string_view text) { return outcome(read_kotlin_options, text); }

// An empty object is a full request: both nested records may be absent, and each field checked
// here then has its default.
TEST(Options, DefaultsAndFields) {
  auto empty = read_kotlin_options("{}");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->input.comments);
  EXPECT_EQ(empty->input.root, "");
  EXPECT_EQ(empty->input.filename, "");
  EXPECT_FALSE(empty->input.file_content);
  EXPECT_EQ(empty->output.out_dir, "");
  EXPECT_TRUE(empty->output.imports.empty());
  EXPECT_FALSE(empty->output.is_plugin);
  EXPECT_FALSE(empty->output.no_color);

  // The keys do not have to come in the record's own order. A null `fileContent` reads as absent,
  // while other fields refuse null. The import list keeps its order and its repeats:
  // `["a","b","a"]` gives three entries, the last one "a" again.
  auto full = read_kotlin_options(
      R"({"input":{"comments":true,"root":"/r","filename":"a.kuv","fileContent":null,"pluginId":"p"},)"
      R"("output":{"outDir":"o","package":"io.x","imports":["a","b","a"],"sourceMap":"m",)"
      R"("inlineSourcesContent":true,"extname":"kt","logFilename":true,"noColor":true,"isPlugin":true}})");
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_TRUE(full->input.comments);
  EXPECT_EQ(full->input.root, "/r");
  EXPECT_EQ(full->input.filename, "a.kuv");
  EXPECT_FALSE(full->input.file_content);
  EXPECT_EQ(full->input.plugin_id, "p");
  EXPECT_EQ(full->output.out_dir, "o");
  EXPECT_EQ(full->output.package, "io.x");
  ASSERT_EQ(full->output.imports.size(), 3u);
  EXPECT_EQ(full->output.imports[2].view(), "a");
  EXPECT_EQ(full->output.source_map, "m");
  EXPECT_TRUE(full->output.inline_sources_content);
  EXPECT_EQ(full->output.extname, "kt");
  EXPECT_TRUE(full->output.log_filename);
  EXPECT_TRUE(full->output.no_color && full->output.is_plugin);

  // The parse options are one flat record, with no `input` or `output` level around the fields.
  auto parse = read_parse_options(
      R"({"filename":"x.kuv","comments":true,"allowImportWithoutSpecifiers":true})");
  ASSERT_TRUE(parse);
  EXPECT_EQ(parse->filename, "x.kuv");
  EXPECT_TRUE(parse->comments && parse->allow_import_without_specifiers);
  EXPECT_FALSE(parse->no_color);
}

TEST(Options, KeysMatchExactlyAfterUnescaping) {
  auto r = read_kotlin_options(R"({"output":{"out_dir":"a","OutDir":"b","\u006futDir":"c"}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->output.out_dir, "c");
  auto only_input = read_kotlin_options(R"({"input":{"root":"r"}})");
  ASSERT_TRUE(only_input);
  EXPECT_EQ(only_input->output.out_dir, "");
  // Unknown keys may repeat and hold any JSON.
  EXPECT_EQ(kotlin(R"({"x":1,"x":[{"y":null},-2.5e3,"s"],"input":{}})"), "ok");
  // logFilename is a Swift unknown, a Kotlin boolean.
  EXPECT_TRUE(read_swift_options(R"({"output":{"logFilename":"yes"}})"));
  // Column 30 is the closing quote of "yes": a scalar of the wrong type is reported at its last
  // byte.
  EXPECT_EQ(kotlin(R"({"output":{"logFilename":"yes"}})"),
            "invalid type: string \"yes\", expected a boolean at line 1 column 30");
}

// A record may also be written as an array, its values taken by place. Places left out at the end
// keep their defaults, as `plugin_id` does here.
TEST(Options, PositionalForm) {
  auto r = read_kotlin_options(R"({"input":[true,"/root","a.kuv"]})");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->input.comments);
  EXPECT_EQ(r->input.root, "/root");
  EXPECT_EQ(r->input.filename, "a.kuv");
  EXPECT_FALSE(r->input.plugin_id);
  // The input record has six places. The seventh value starts at column 40 and is refused as
  // trailing characters; a comma there with no value after it gets a message of its own at the
  // same column.
  EXPECT_EQ(kotlin(R"({"input":[true,"/r","f",null,null,null,1]})"),
            "trailing characters at line 1 column 40");
  EXPECT_EQ(kotlin(R"({"input":[true,"/r","f",null,null,null,]})"),
            "trailing comma at line 1 column 40");
  // The outer record takes the positional form too, and the forms mix: the empty array is an input
  // of defaults, and the object beside it is the output.
  EXPECT_EQ(kotlin(R"([[], {"outDir":"o"}])"), "ok");
}

// Lines count from 1, and the column is the number of bytes read on the current line, so empty
// text fails at column 0 and a newline starts the count again. A wrong scalar is reported at its
// last byte, but a wrong array or object one column before its bracket: in
// `{"input":{"root":[1]}}` the bracket is byte 18 and the message says 17. A duplicate is reported
// at the end of the repeated key, before its value is read.
TEST(Options, FailureMessagesAndPositions) {
  struct Case {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"null", "invalid type: null, expected struct KotlinOptions at line 1 column 4"},
      {"true", "invalid type: boolean `true`, expected struct KotlinOptions at line 1 column 4"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {R"({"input":{"comments":null}})",
       "invalid type: null, expected a boolean at line 1 column 25"},
      {R"({"output":null})",
       "invalid type: null, expected struct OutputKotlinOptions at line 1 column 14"},
      {R"({"output":{"imports":["a",1]}})",
       "invalid type: integer `1`, expected an Atom at line 1 column 27"},
      {R"({"output":{"imports":null}})",
       "invalid type: null, expected a sequence at line 1 column 25"},
      {R"({"output":{"imports":{}}})",
       "invalid type: map, expected a sequence at line 1 column 21"},
      {R"({"input":{"root":1.5}})",
       "invalid type: floating point `1.5`, expected a string at line 1 column 20"},
      {R"({"input":{"root":-7}})",
       "invalid type: integer `-7`, expected a string at line 1 column 19"},
      {R"({"input":{"root":-2.5e3}})",
       "invalid type: floating point `-2500.0`, expected a string at line 1 column 23"},
      {R"({"input":{"root":1e20}})",
       "invalid type: floating point `100000000000000000000.0`, expected a string at line 1 column "
       "21"},
      {R"({"input":{"root":15e-8}})",
       "invalid type: floating point `0.00000015`, expected a string at line 1 column 22"},
      {R"({"input":{"root":1e-400}})",
       "invalid type: floating point `0.0`, expected a string at line 1 column 23"},
      // Beyond a 64-bit integer the number is read as a floating-point one.
      {R"({"input":{"root":18446744073709551616}})",
       "invalid type: floating point `18446744073709552000.0`, expected a string at line 1 column "
       "37"},
      {R"({"input":{"root":18446744073709551615}})",
       "invalid type: integer `18446744073709551615`, expected a string at line 1 column 37"},
      {R"({"input":{"root":[1]}})",
       "invalid type: sequence, expected a string at line 1 column 17"},
      {R"({"input":{"root":"a","root":"b"}})", "duplicate field `root` at line 1 column 27"},
      {R"({"input":{})", "EOF while parsing an object at line 1 column 11"},
      {R"({"input":{},)", "EOF while parsing a value at line 1 column 12"},
      {R"({"input")", "EOF while parsing an object at line 1 column 8"},
      {R"({"input" {}})", "expected `:` at line 1 column 10"},
      {R"({"input":{} "output":{}})", "expected `,` or `}` at line 1 column 13"},
      {R"({1:2})", "key must be a string at line 1 column 2"},
      {R"({"input":{},})", "trailing comma at line 1 column 13"},
      {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":[1,]})", "trailing comma at line 1 column 9"},
      {R"({"x":[1)", "EOF while parsing a list at line 1 column 7"},
      {R"({"x":"ab)", "EOF while parsing a string at line 1 column 8"},
      {R"({"x":tru})", "expected ident at line 1 column 9"},
      {R"({"x":@})", "expected value at line 1 column 6"},
      {R"({"x":"\q"})", "invalid escape at line 1 column 8"},
      {R"({"x":01})", "invalid number at line 1 column 7"},
      {R"({"x":-})", "invalid number at line 1 column 7"},
      {R"({"x":1e400})", "number out of range at line 1 column 10"},
      {"{\"x\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
      {R"({"x":"\uDC00"})", "lone leading surrogate in hex escape at line 1 column 12"},
      {R"({"x":"\uD800\u0041"})", "lone leading surrogate in hex escape at line 1 column 18"},
      {R"({"x":"\uD800x"})", "unexpected end of hex escape at line 1 column 13"},
      {"{\n\"input\":\n{\"root\":true}}",
       "invalid type: boolean `true`, expected a string at line 3 column 12"},
  };
  // Malformed values under the unknown key `x` fail as well, so skipping a value still checks its
  // syntax. Number ranges are not symmetric: `1e-400` becomes 0.0 and fails only for its type,
  // whereas `1e400` is out of range even when skipped.
  for (const auto& c : cases) EXPECT_EQ(kotlin(c.text), c.message) << c.text;

  // A string field given null inside the positional form.
  auto direct = outcome(read_kotlin_options, R"({"input":[false,null]})");
  EXPECT_EQ(direct, "invalid type: null, expected a string at line 1 column 20");
  EXPECT_EQ(outcome(read_swift_options, R"({"output":null})"),
            "invalid type: null, expected struct OutputSwiftOptions at line 1 column 14");
  // The parse reader stops after the first complete value and ignores what follows it; `[]` is the
  // positional form with every place left out.
  EXPECT_EQ(outcome(read_parse_options, "[]x"), "ok");
  EXPECT_EQ(outcome(read_parse_options, "{} trailing garbage {"), "ok");
}

// The raw literal hands the backslashes to the reader undecoded. The pair D83D DE00 must join into
// the one code point U+1F600, which is the four bytes F0 9F 98 80, and not become two separate
// characters.
TEST(Options, EscapesDecode) {
  auto r = read_kotlin_options(R"({"input":{"root":"a\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00"}})");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->input.root, "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

// The nesting sits under an unknown key, so the depth limit has to hold while a value is skipped,
// not only while a field is read.
TEST(Options, DeepNestingFailsInsteadOfOverflowing) {
  std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto message = kotlin(deep);
  // `rfind` with position 0 can match only at the start, so this is a prefix test; the column, and
  // with it the exact limit, is left open.
  EXPECT_EQ(message.rfind("recursion limit exceeded at line 1 column ", 0), 0u) << message;
  std::string shallow = "{\"x\":" + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_EQ(kotlin(shallow), "ok");
}

// A sequence cut short becomes one replacement character and the byte after it is kept: E2 82 x
// gives EF BF BD x. Bytes that cannot begin or continue a valid sequence are replaced one by one,
// so the encoded surrogate gives three.
TEST(Options, LossyUtf8Decoding) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\xC3", "a\xEF\xBF\xBD"},
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(kuv::decode_utf8_lossy(c.in), c.out);
  auto r = read_kotlin_options(kuv::decode_utf8_lossy("{\"input\":{\"root\":\"a\xFF\"}}"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->input.root, "a\xEF\xBF\xBD");
}

// Every field of an output record, so that two records compare whole.
template <class Output>
std::string describe(const Output& o) {
  // A field left out of this text is not compared at all, so a new output field has to be added
  // here as well as to the key table.
  std::string out = "outDir=" + o.out_dir + " package=" + o.package + " imports=";
  for (const auto& entry : o.imports) out += std::string(entry.view()) + ",";
  out += " sourceMap=" + o.source_map +
         " inlineSourcesContent=" + std::to_string(o.inline_sources_content) +
         " extname=" + o.extname;
  // `decltype` on a plain member access gives the declared type, so the test holds although `o` is
  // const. The member has to exist in each record passed in, but it is printed only where it is a
  // bool.
  if constexpr (std::is_same_v<decltype(o.log_filename), bool>) {
    out += " logFilename=" + std::to_string(o.log_filename);
  }
  out += " noColor=" + std::to_string(o.no_color) + " isPlugin=" + std::to_string(o.is_plugin);
  return out;
}

// One key of the output records: a value for it, and the record that value
// makes from the defaults.
struct OutputKey {
  std::string_view key;
  // JSON text, pasted into the request as it stands, so a string value carries its own quotes.
  std::string_view value;
  void (*kotlin)(kuv::OutputKotlinOptions&);
  void (*swift)(kuv::OutputSwiftOptions&);  // null: not a key of the Swift record
};

template <class Output>
void set_imports(Output& o) {
  o.imports = {kuv_common::InternedStr("x"), kuv_common::InternedStr("y")};
}

// The order must be that of the records' positional places, because the values are joined in table
// order to build the array form. Kotlin uses all nine entries; Swift passes over `logFilename` and
// uses eight.
const OutputKey kOutputKeys[] = {
    {"outDir", R"("o")", [](auto& o) { o.out_dir = "o"; }, [](auto& o) { o.out_dir = "o"; }},
    {"package", R"("p.q")", [](auto& o) { o.package = "p.q"; }, [](auto& o) { o.package = "p.q"; }},
    {"imports", R"(["x","y"])", set_imports<kuv::OutputKotlinOptions>,
     set_imports<kuv::OutputSwiftOptions>},
    {"sourceMap", R"("m")", [](auto& o) { o.source_map = "m"; },
     [](auto& o) { o.source_map = "m"; }},
    {"inlineSourcesContent", "true", [](auto& o) { o.inline_sources_content = true; },
     [](auto& o) { o.inline_sources_content = true; }},
    {"extname", R"("kt")", [](auto& o) { o.extname = "kt"; }, [](auto& o) { o.extname = "kt"; }},
    {"logFilename", "true", [](auto& o) { o.log_filename = true; }, nullptr},
    {"noColor", "true", [](auto& o) { o.no_color = true; }, [](auto& o) { o.no_color = true; }},
    {"isPlugin", "true", [](auto& o) { o.is_plugin = true; }, [](auto& o) { o.is_plugin = true; }},
};

// Each key fills its own field and no other, in the object form and in its
// place in the positional form; a known key given twice fails, and the Swift
// record skips `logFilename` like any key it does not know.
template <class Options, class Output>
void check_output_keys(std::expected<Options, kuv::OptionsError> (*reader)(std::string_view),
                       void (*OutputKey::*apply)(Output&)) {
  // Collects the effect of each setter in turn, to be compared with the one positional read after
  // the loop.
  Output all;
  std::string positional;
  for (const OutputKey& k : kOutputKeys) {
    // The same assertions run for each key, so the trace tells which one failed.
    SCOPED_TRACE(std::string(k.key));
    const std::string member = "\"" + std::string(k.key) + "\":" + std::string(k.value);
    auto read = reader("{\"output\":{" + member + "}}");
    ASSERT_TRUE(read) << read.error().message;
    Output expected;
    // With no setter `expected` stays at the defaults, which checks that an unknown key changes
    // nothing.
    if (k.*apply) (k.*apply)(expected);
    EXPECT_EQ(describe(read->output), describe(expected));

    auto twice = reader("{\"output\":{" + member + "," + member + "}}");
    if (k.*apply) {
      ASSERT_FALSE(twice);
      EXPECT_TRUE(twice.error().message.starts_with("duplicate field `" + std::string(k.key) + "`"))
          << twice.error().message;
      (k.*apply)(all);
      // Grows with the loop: after `outDir` and `package` it holds `"o","p.q"`.
      positional += (positional.empty() ? "" : ",") + std::string(k.value);
    } else {
      EXPECT_TRUE(twice) << twice.error().message;
    }
  }
  auto read = reader("{\"output\":[" + positional + "]}");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(describe(read->output), describe(all));
  // One value more than the table supplies must be refused as trailing. If the record had a
  // further place that the table lacks, `true` would be read into it or fail on its type, and this
  // check would show it.
  EXPECT_EQ(
      outcome(reader, "{\"output\":[" + positional + ",true]}").rfind("trailing characters", 0),
      0u);
}

// A failed ASSERT inside the helper returns only from that call, so the Swift record is checked
// even when the Kotlin one fails.
TEST(Options, EachOutputKeyFillsOneFieldOnce) {
  check_output_keys(read_kotlin_options, &OutputKey::kotlin);
  check_output_keys(read_swift_options, &OutputKey::swift);
}

}  // namespace
