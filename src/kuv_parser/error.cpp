/*
 * Turns syntax errors into text and diagnostics. A SyntaxError is a kind plus a variant of data
 * for it; msg() words it for the user, while debug() spells out the kind and its data. A WithLabel
 * error owns another error, so copying, comparing, printing and reporting all follow that nesting.
 * Error::into_diagnostic() consumes the error and builds the diagnostic from its span and msg(),
 * and RecordedErrors keeps module errors apart until they are released into the main list.
 */
#include "kuv_parser/error.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "kuv_common/debug_text.hpp"
#include "kuv_common/utf8.hpp"

namespace kuv_parser {

namespace {

// Both tables expand the same list and are indexed by the kind's number, so the kinds have to be
// numbered in the order of that list.
constexpr std::array<std::string_view, SyntaxError::kind_count> kNames = {
#define KUV_SYNTAX_ERROR_NAME(name, msg) #name,
    KUV_SYNTAX_ERROR_KINDS(KUV_SYNTAX_ERROR_NAME)
#undef KUV_SYNTAX_ERROR_NAME
};

// msg() reads this table only in its default branch. For a kind that has its own case there,
// changing the text here does not change the message.
constexpr std::array<std::string_view, SyntaxError::kind_count> kFixedMessages = {
#define KUV_SYNTAX_ERROR_MSG(name, msg) msg,
    KUV_SYNTAX_ERROR_KINDS(KUV_SYNTAX_ERROR_MSG)
#undef KUV_SYNTAX_ERROR_MSG
};

void append_scalar(std::string& out, char32_t c) {
  // Anything that is not a scalar value is shown as the replacement character
  // rather than as ill-formed text.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  kuv_common::append_utf8(out, c);
}

// Characters that would be invisible or would break the line when shown as
// they are: controls, separators other than the plain space, format
// characters, surrogates, private use and non-characters.
bool is_unprintable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  // Counted as unprintable so that append_quoted_char shows the number itself instead of a
  // replacement character.
  if (c > 0x10FFFF) return true;
  switch (c) {
    case 0xA0:
    case 0xAD:
    case 0x61C:
    case 0x6DD:
    case 0x70F:
    case 0x1680:
    case 0x180E:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      break;
  }
  if (c >= 0x600 && c <= 0x605) return true;
  if (c >= 0x2000 && c <= 0x200F) return true;  // spaces, zero-width and direction marks
  if (c >= 0x2028 && c <= 0x202E) return true;  // line/paragraph separators, embeddings
  if (c >= 0x2060 && c <= 0x206F) return true;
  if (c >= 0xD800 && c <= 0xF8FF) return true;  // surrogates and private use
  if (c >= 0xFFF9 && c <= 0xFFFB) return true;
  // The mask drops the lowest bit and the plane number, so 0x1FFFE and 0x1FFFF both come out as
  // 0xFFFE.
  if ((c & 0xFFFE) == 0xFFFE) return true;  // non-characters of every plane
  if (c >= 0xF0000) return true;            // supplementary private use
  return false;
}

// Shared by msg() and debug(), so a character looks the same in both. A double quote is left
// alone, since the surrounding quotes are single.
void append_quoted_char(std::string& out, char32_t c) {
  out += '\'';
  switch (c) {
    case U'\'':
      out += "\\'";
      break;
    case U'\\':
      out += "\\\\";
      break;
    case U'\t':
      out += "\\t";
      break;
    case U'\r':
      out += "\\r";
      break;
    case U'\n':
      out += "\\n";
      break;
    case 0:
      out += "\\0";
      break;
    default:
      if (is_unprintable(c)) {
        // The longest result is three characters of prefix, eight hex digits, a brace and the
        // terminator, 13 bytes in all.
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", unsigned(c));
        out += buf;
      } else {
        append_scalar(out, c);
      }
  }
  out += '\'';
}

// Gives "12..15", or "12..15#3" when the span has the nonzero context 3.
std::string span_debug(SourceSpan s) {
  std::string out = std::to_string(s.lo.value);
  out += "..";
  out += std::to_string(s.hi.value);
  if (s.ctxt.value != 0) {
    out += "#";
    out += std::to_string(s.ctxt.value);
  }
  return out;
}

// The article is part of the text because it varies with the word. A radix other than 2, 8 or 16
// reads as decimal.
std::string_view radix_word(uint8_t radix) {
  switch (radix) {
    case 2:
      return "a binary";
    case 8:
      return "an octal";
    case 16:
      return "a hexadecimal";
    default:
      return "a decimal";
  }
}

// Kinds whose data the debug form shows as named fields; the others show
// their values as a tuple.
bool is_record_kind(SyntaxError::Kind k) {
  // Keep this list in step with field_names: a kind that is only listed here would have its fields
  // printed under the name "_".
  switch (k) {
    case SyntaxError::ExpectedDigit:
    case SyntaxError::EscapeInReservedWord:
    case SyntaxError::UnexpectedChar:
    case SyntaxError::BadCharacterEscapeSequence:
    case SyntaxError::UnaryInExp:
    case SyntaxError::Unexpected:
    case SyntaxError::UnexpectedTokenWithSuggestions:
    case SyntaxError::ExpectedSemiForExprStmt:
    case SyntaxError::MultipleDefault:
    case SyntaxError::JSXExpectedClosingTag:
    case SyntaxError::WithLabel:
      return true;
    default:
      return false;
  }
}

// Field names of the record kinds, in field order.
std::vector<std::string_view> field_names(SyntaxError::Kind k) {
  // The names must stand in the order in which debug() pushes the values. For UnaryInExp it pushes
  // left and then left_span.
  switch (k) {
    case SyntaxError::ExpectedDigit:
      return {"radix"};
    case SyntaxError::EscapeInReservedWord:
      return {"word"};
    case SyntaxError::UnexpectedChar:
      return {"c"};
    case SyntaxError::BadCharacterEscapeSequence:
      return {"expected"};
    case SyntaxError::UnaryInExp:
      return {"left", "left_span"};
    case SyntaxError::Unexpected:
      return {"got", "expected"};
    case SyntaxError::UnexpectedTokenWithSuggestions:
      return {"candidate_list"};
    case SyntaxError::ExpectedSemiForExprStmt:
      return {"expr"};
    case SyntaxError::MultipleDefault:
      return {"previous"};
    case SyntaxError::JSXExpectedClosingTag:
      return {"tag"};
    case SyntaxError::WithLabel:
      return {"inner", "span", "note"};
    default:
      return {};
  }
}

}  // namespace

// The label lives on the heap, which lets an error contain another error without its type
// containing itself.
SyntaxError SyntaxError::with_label(Error inner, SourceSpan span, std::string_view note) {
  return {WithLabel, std::make_unique<Label>(Label{std::move(inner), span, note})};
}

// A unique_ptr cannot be copied, so a label is cloned, and its inner error with it; the two errors
// then share no label. A null label stays null.
SyntaxError::SyntaxError(const SyntaxError& other) : kind_(other.kind_) {
  if (const auto* label = std::get_if<std::unique_ptr<Label>>(&other.data_)) {
    data_ = *label ? std::make_unique<Label>(**label) : nullptr;
  } else {
    data_ = std::visit(
        [](const auto& d) -> Data {
          // The visitor is compiled for each alternative, the pointer included. The constexpr test
          // keeps the copying return out of that instance, where it would not compile.
          if constexpr (std::is_same_v<std::decay_t<decltype(d)>, std::unique_ptr<Label>>) {
            return std::monostate{};  // handled above
          } else {
            return d;
          }
        },
        other.data_);
  }
}

SyntaxError& SyntaxError::operator=(const SyntaxError& other) {
  // The copy is finished before this object's data is touched, so an exception while copying
  // leaves it unchanged.
  if (this != &other) *this = SyntaxError(other);
  return *this;
}

// Destroying the unique_ptr needs the complete Label type, which is available here.
SyntaxError::~SyntaxError() = default;

std::string_view SyntaxError::kind_name(Kind kind) {
  // A number outside the table gives a placeholder instead of an out-of-range read.
  return size_t(kind) < kind_count ? kNames[kind] : std::string_view("<unknown>");
}

// Null both for data that is not a label and for a label pointer that is itself null, so callers
// test the result even when the kind is WithLabel.
const SyntaxError::Label* SyntaxError::label() const {
  const auto* p = std::get_if<std::unique_ptr<Label>>(&data_);
  return p ? p->get() : nullptr;
}

bool SyntaxError::operator==(const SyntaxError& other) const {
  if (kind_ != other.kind_) return false;
  const Label* a = label();
  const Label* b = other.label();
  // Labels are compared by content. Comparing the variants would compare the pointers, and a copy
  // would then differ from its original. A label never equals the lack of one.
  if (a || b) return a && b && *a == *b;
  return data_ == other.data_;
}

// Picks a sentence by kind and fills it from the data. Each read of the data is checked for null
// and falls back to an empty text, radix 10 or character 0, so an error that lacks its data still
// yields a message.
SyntaxError::Message SyntaxError::msg() const {
  // Wrappers show the message of what they wrap, however deeply nested.
  const SyntaxError* k = this;
  while (k->kind_ == WithLabel) {
    const Label* l = k->label();
    // A wrapper without a label has nothing to descend into; it keeps its own kind and takes the
    // fixed message.
    if (!l) break;
    k = &l->inner.kind();
  }

  auto word = [k]() -> std::string_view {
    const Word* w = k->data<Word>();
    return w ? w->word.view() : std::string_view();
  };
  // Joins the parts with a single allocation by summing their sizes first. The parts are views,
  // some into the error's data, and copying them lets the message outlive the error.
  auto frame = [](std::initializer_list<std::string_view> parts) {
    std::string out;
    size_t n = 0;
    for (auto p : parts) n += p.size();
    out.reserve(n);
    for (auto p : parts) out += p;
    return Message(std::move(out));
  };

  switch (k->kind_) {
    case ExpectedDigit: {
      const Radix* r = k->data<Radix>();
      return frame({"Expected ", radix_word(r ? r->radix : 10), " digit"});
    }
    case EscapeInReservedWord:
      return frame({"Unexpected escape sequence in reserved word: ", word()});
    case UnexpectedChar: {
      std::string out = "Unexpected character ";
      const Char* c = k->data<Char>();
      append_quoted_char(out, c ? c->c : 0);
      return Message(std::move(out));
    }
    case BadCharacterEscapeSequence: {
      const StaticText* t = k->data<StaticText>();
      return frame({"Bad character escape sequence, expected ", t ? t->text : std::string_view()});
    }
    case InvalidIdentInStrict:
      return frame({"`", word(), "` cannot be used as an identifier in strict mode"});
    case Unexpected: {
      const UnexpectedToken* u = k->data<UnexpectedToken>();
      return frame({"Unexpected token `", u ? std::string_view(u->got) : std::string_view(),
                    "`. Expected ", u ? u->expected : std::string_view()});
    }
    case UnexpectedTokenWithSuggestions: {
      std::string out = "Unexpected token. Did you mean ";
      // The candidates "a" and "b" give "Unexpected token. Did you mean a or b?".
      if (const Candidates* c = k->data<Candidates>()) {
        for (size_t i = 0; i < c->candidate_list.size(); ++i) {
          if (i) out += " or ";
          out += c->candidate_list[i];
        }
      }
      out += '?';
      return Message(std::move(out));
    }
    case Expected: {
      const ExpectedToken* e = k->data<ExpectedToken>();
      return frame({"Expected '", e ? std::string_view(e->token) : std::string_view(), "', got '",
                    e ? std::string_view(e->found) : std::string_view(), "'"});
    }
    case DuplicateLabel:
      return frame({"Label ", word(), " is already declared"});
    case JSXExpectedClosingTag:
      return frame({"Expected corresponding JSX closing tag for <", word(), ">"});
    case PrivateNameModifier:
      return frame({"'", word(), "' modifier cannot be used with a private identifier"});
    case ImportBindingIsString:
      return frame(
          {"A string literal cannot be used as an imported binding.\n- Did you mean `import { \"",
           word(), "\" as foo }`?"});
    case DuplicatedRegExpFlags: {
      std::string out = "Duplicated regular expression flag '";
      const Char* c = k->data<Char>();
      // The surrounding text already has the quotes, so the flag is added bare here, not through
      // append_quoted_char.
      append_scalar(out, c ? c->c : 0);
      out += "'.";
      return Message(std::move(out));
    }
    case TS1029:
    case TS1243: {
      // Both kinds carry two words whose order matters: with "public" and "static", TS1029 says
      // that 'public' must precede 'static'.
      const TwoWords* t = k->data<TwoWords>();
      std::string_view a = t ? t->first.view() : std::string_view();
      std::string_view b = t ? t->second.view() : std::string_view();
      if (k->kind_ == TS1029) return frame({"'", a, "' modifier must precede '", b, "' modifier."});
      return frame({"'", a, "' modifier cannot be used with '", b, "' modifier."});
    }
    case TS1030:
      return frame({"'", word(), "' modifier already seen."});
    case TS1089:
      return frame({"'", word(), "' modifier cannot appear on a constructor declaration"});
    case TS1273:
      return frame({"'", word(), "' modifier cannot appear on a type parameter"});
    case TS1274:
      return frame(
          {"'", word(),
           "' modifier can only appear on a type parameter of a class, interface or type alias"});
    case TS1277:
      return frame(
          {"'", word(),
           "' modifier can only appear on a type parameter of a function, method or class"});
    case TsNonNullAssertionNotAllowed:
      return frame({"Typescript non-null assertion operator is not allowed with '", word(), "'"});
    default:
      // Kinds with constant text end up here. The range check turns an unknown number into an
      // empty message.
      return Message(size_t(k->kind_) < kind_count ? kFixedMessages[k->kind_] : std::string_view());
  }
}

// A kind without data prints as its name alone. Otherwise the values are gathered as strings and
// laid out either as a record or as a tuple: radix 8 gives "ExpectedDigit { radix: 8 }".
std::string SyntaxError::debug() const {
  std::string out(name());
  if (std::holds_alternative<std::monostate>(data_)) return out;

  // Collected before anything is laid out, because the values depend on the type of the data but
  // the layout and the field names depend on the kind. A Span, for instance, is called "expr" in
  // one kind and "previous" in another.
  std::vector<std::string> values;
  std::visit(
      [&](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Radix>) {
          values.push_back(std::to_string(d.radix));
        } else if constexpr (std::is_same_v<T, Word>) {
          std::string v;
          kuv_common::append_debug_string(v, d.word.view());
          values.push_back(std::move(v));
        } else if constexpr (std::is_same_v<T, TwoWords>) {
          std::string a, b;
          kuv_common::append_debug_string(a, d.first.view());
          kuv_common::append_debug_string(b, d.second.view());
          values.push_back(std::move(a));
          values.push_back(std::move(b));
        } else if constexpr (std::is_same_v<T, Char>) {
          std::string v;
          append_quoted_char(v, d.c);
          values.push_back(std::move(v));
        } else if constexpr (std::is_same_v<T, StaticText>) {
          std::string v;
          kuv_common::append_debug_string(v, d.text);
          values.push_back(std::move(v));
        } else if constexpr (std::is_same_v<T, UnaryOperand>) {
          std::string v;
          kuv_common::append_debug_string(v, d.left);
          values.push_back(std::move(v));
          values.push_back(span_debug(d.left_span));
        } else if constexpr (std::is_same_v<T, UnexpectedToken>) {
          std::string a, b;
          kuv_common::append_debug_string(a, d.got);
          kuv_common::append_debug_string(b, d.expected);
          values.push_back(std::move(a));
          values.push_back(std::move(b));
        } else if constexpr (std::is_same_v<T, Candidates>) {
          std::string v = "[";
          for (size_t i = 0; i < d.candidate_list.size(); ++i) {
            if (i) v += ", ";
            kuv_common::append_debug_string(v, d.candidate_list[i]);
          }
          v += "]";
          values.push_back(std::move(v));
        } else if constexpr (std::is_same_v<T, ExpectedToken>) {
          std::string a, b;
          kuv_common::append_debug_string(a, d.token);
          kuv_common::append_debug_string(b, d.found);
          values.push_back(std::move(a));
          values.push_back(std::move(b));
        } else if constexpr (std::is_same_v<T, Span>) {
          values.push_back(span_debug(d.span));
        } else if constexpr (std::is_same_v<T, std::unique_ptr<Label>>) {
          // A null label adds no values, which leaves the braces empty. Otherwise the inner error
          // prints itself through Error::debug(), which calls back here for its kind, down to the
          // innermost error.
          if (d) {
            values.push_back(d->inner.debug());
            values.push_back(span_debug(d->span));
            std::string v;
            kuv_common::append_debug_string(v, d->note);
            values.push_back(std::move(v));
          }
        }
      },
      data_);

  if (is_record_kind(kind_)) {
    auto names = field_names(kind_);
    out += " { ";
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) out += ", ";
      // The check keeps the index inside names if a kind has more values than listed fields.
      out += i < names.size() ? names[i] : std::string_view("_");
      out += ": ";
      out += values[i];
    }
    out += " }";
  } else {
    out += "(";
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) out += ", ";
      out += values[i];
    }
    out += ")";
  }
  return out;
}

// The positions are printed as the raw numbers held in the span; debug_in() gives lines and
// columns instead.
std::string Error::debug() const {
  std::string out = "Error { span: ";
  out += span_debug(box_->span);
  out += ", kind: ";
  out += box_->kind.debug();
  out += " }";
  return out;
}

// The start is the position of the text's first byte. With start 100 and the text "ab", newline,
// "cd", position 104 has offset 4; one newline comes before it, at 2, so the column is 4 - 2 - 1 =
// 1 and the place reads "2:2". Lines and columns count from 1, and columns count bytes, not
// characters.
std::string Error::debug_in(std::string_view text, kuv_common::BytePosition start) const {
  // "<line>:<column>" of a position, clamped to the text.
  const auto place = [&](kuv_common::BytePosition pos) {
    // A position before the start becomes offset 0, shown as "1:1", and one past the end becomes
    // the text's end. Comparing first keeps the subtraction from going below zero.
    const size_t offset =
        pos.value < start.value ? 0 : std::min<size_t>(pos.value - start.value, text.size());
    const std::string_view before = text.substr(0, offset);
    const size_t line = static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const size_t line_start = before.rfind('\n');
    const size_t column = line_start == std::string_view::npos ? offset : offset - line_start - 1;
    return std::to_string(line) + ":" + std::to_string(column + 1);
  };
  std::string out = "Error { span: ";
  out += place(box_->span.lo);
  out += "..";
  out += place(box_->span.hi);
  out += ", kind: ";
  // Only the error's own span is translated. Spans within the kind's data, such as a label's,
  // still appear as raw numbers.
  out += box_->kind.debug();
  out += " }";
  return out;
}

kuv_common::DiagnosticBuilder Error::into_diagnostic(kuv_common::DiagnosticHandler& handler) && {
  // Take the box: the error is consumed, and wrapped errors are moved out of
  // it rather than copied.
  std::unique_ptr<Inner> box = std::move(box_);
  const SyntaxError& kind = box->kind;
  if (kind.kind() == SyntaxError::WithLabel && kind.label() != nullptr) {
    // label() only offers a const pointer, but the label belongs to the box held here and is not
    // itself const, so moving the inner error out of it is allowed.
    auto* label = const_cast<SyntaxError::Label*>(kind.label());
    SourceSpan span = label->span;
    std::string note(label->note);
    // The innermost error creates the builder with its own span and message. Each wrapper adds its
    // label on the way back out, so inner labels are attached before outer ones.
    kuv_common::DiagnosticBuilder builder = std::move(label->inner).into_diagnostic(handler);
    builder.span_label(span, std::move(note));
    return builder;
  }
  kuv_common::DiagnosticBuilder builder = handler.struct_span_err(box->span, kind.msg().str());
  // Two kinds carry a second span that points at related code, and it is attached as a label.
  // Other kinds with a span in their data get no label from it.
  if (const auto* d = kind.data<SyntaxError::Span>()) {
    if (kind.kind() == SyntaxError::ExpectedSemiForExprStmt) {
      builder.span_label(d->span, "This is the expression part of an expression statement");
    } else if (kind.kind() == SyntaxError::MultipleDefault) {
      builder.span_label(d->span, "previous default case is declared at here");
    }
  }
  return builder;
}

// Appends the held module errors, in their order, after those already recorded. Clearing the list
// afterwards discards the moved-from entries and makes a second call do nothing.
void RecordedErrors::release_module_errors() {
  if (module_errors_.empty()) return;
  errors_.reserve(errors_.size() + module_errors_.size());
  for (auto& e : module_errors_) errors_.push_back(std::move(e));
  module_errors_.clear();
}

// Hands over the main list and leaves an empty one, so recording can go on. Module errors not yet
// released are not part of the result and stay held.
std::vector<Error> RecordedErrors::take() { return std::exchange(errors_, {}); }

}  // namespace kuv_parser
