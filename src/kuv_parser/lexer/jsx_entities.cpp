// The named character references of JSX text and attribute strings: the
// XHTML 1.0 set (the character entities of HTML 4.01 plus `apos`), each
// name mapped to one code point. Names match case-sensitively and in full.
#include <algorithm>
#include <array>
#include <string_view>

#include "kuv_parser/lexer/jsx.hpp"

namespace kuv_parser::lexer::jsx {

namespace {

// Turns the name of a character reference into the character it stands for, by binary search in a
// table fixed at compile time. The table is constant and there is no other state, so lookups need
// no setup and no order of calls. A check evaluated by the compiler proves the order that the
// search depends on, so a badly placed entry stops the build. A name that is not found gives an
// empty result, which the JSX reader takes as a sign to keep the ampersand as ordinary text.
struct Entity {
  // The search key, written without the ampersand and the semicolon. It views a string literal,
  // which lives as long as the program, so an entry owns nothing and the whole table can be
  // constexpr.
  std::string_view name;
  // One scalar value per name: an entity that needed two code points could not be stored here, and
  // the reader appends exactly one character for each reference.
  char32_t code_point;
};

// Sorted by name (byte order) for binary search.
constexpr std::array kEntities = {
    Entity{"AElig", 0x00C6},   Entity{"Aacute", 0x00C1},  Entity{"Acirc", 0x00C2},
    Entity{"Agrave", 0x00C0},  Entity{"Alpha", 0x0391},   Entity{"Aring", 0x00C5},
    Entity{"Atilde", 0x00C3},  Entity{"Auml", 0x00C4},    Entity{"Beta", 0x0392},
    Entity{"Ccedil", 0x00C7},  Entity{"Chi", 0x03A7},     Entity{"Dagger", 0x2021},
    Entity{"Delta", 0x0394},   Entity{"ETH", 0x00D0},     Entity{"Eacute", 0x00C9},
    Entity{"Ecirc", 0x00CA},   Entity{"Egrave", 0x00C8},  Entity{"Epsilon", 0x0395},
    Entity{"Eta", 0x0397},     Entity{"Euml", 0x00CB},    Entity{"Gamma", 0x0393},
    Entity{"Iacute", 0x00CD},  Entity{"Icirc", 0x00CE},   Entity{"Igrave", 0x00CC},
    Entity{"Iota", 0x0399},    Entity{"Iuml", 0x00CF},    Entity{"Kappa", 0x039A},
    Entity{"Lambda", 0x039B},  Entity{"Mu", 0x039C},      Entity{"Ntilde", 0x00D1},
    Entity{"Nu", 0x039D},      Entity{"OElig", 0x0152},   Entity{"Oacute", 0x00D3},
    Entity{"Ocirc", 0x00D4},   Entity{"Ograve", 0x00D2},  Entity{"Omega", 0x03A9},
    Entity{"Omicron", 0x039F}, Entity{"Oslash", 0x00D8},  Entity{"Otilde", 0x00D5},
    Entity{"Ouml", 0x00D6},    Entity{"Phi", 0x03A6},     Entity{"Pi", 0x03A0},
    Entity{"Prime", 0x2033},   Entity{"Psi", 0x03A8},     Entity{"Rho", 0x03A1},
    Entity{"Scaron", 0x0160},  Entity{"Sigma", 0x03A3},   Entity{"THORN", 0x00DE},
    Entity{"Tau", 0x03A4},     Entity{"Theta", 0x0398},   Entity{"Uacute", 0x00DA},
    Entity{"Ucirc", 0x00DB},   Entity{"Ugrave", 0x00D9},  Entity{"Upsilon", 0x03A5},
    Entity{"Uuml", 0x00DC},    Entity{"Xi", 0x039E},      Entity{"Yacute", 0x00DD},
    Entity{"Yuml", 0x0178},    Entity{"Zeta", 0x0396},    Entity{"aacute", 0x00E1},
    Entity{"acirc", 0x00E2},   Entity{"acute", 0x00B4},   Entity{"aelig", 0x00E6},
    Entity{"agrave", 0x00E0},  Entity{"alefsym", 0x2135}, Entity{"alpha", 0x03B1},
    Entity{"amp", 0x0026},     Entity{"and", 0x2227},     Entity{"ang", 0x2220},
    Entity{"apos", 0x0027},    Entity{"aring", 0x00E5},   Entity{"asymp", 0x2248},
    Entity{"atilde", 0x00E3},  Entity{"auml", 0x00E4},    Entity{"bdquo", 0x201E},
    Entity{"beta", 0x03B2},    Entity{"brvbar", 0x00A6},  Entity{"bull", 0x2022},
    Entity{"cap", 0x2229},     Entity{"ccedil", 0x00E7},  Entity{"cedil", 0x00B8},
    Entity{"cent", 0x00A2},    Entity{"chi", 0x03C7},     Entity{"circ", 0x02C6},
    Entity{"clubs", 0x2663},   Entity{"cong", 0x2245},    Entity{"copy", 0x00A9},
    Entity{"crarr", 0x21B5},   Entity{"cup", 0x222A},     Entity{"curren", 0x00A4},
    Entity{"dArr", 0x21D3},    Entity{"dagger", 0x2020},  Entity{"darr", 0x2193},
    Entity{"deg", 0x00B0},     Entity{"delta", 0x03B4},   Entity{"diams", 0x2666},
    Entity{"divide", 0x00F7},  Entity{"eacute", 0x00E9},  Entity{"ecirc", 0x00EA},
    Entity{"egrave", 0x00E8},  Entity{"empty", 0x2205},   Entity{"emsp", 0x2003},
    Entity{"ensp", 0x2002},    Entity{"epsilon", 0x03B5}, Entity{"equiv", 0x2261},
    Entity{"eta", 0x03B7},     Entity{"eth", 0x00F0},     Entity{"euml", 0x00EB},
    Entity{"euro", 0x20AC},    Entity{"exist", 0x2203},   Entity{"fnof", 0x0192},
    Entity{"forall", 0x2200},  Entity{"frac12", 0x00BD},  Entity{"frac14", 0x00BC},
    Entity{"frac34", 0x00BE},  Entity{"frasl", 0x2044},   Entity{"gamma", 0x03B3},
    Entity{"ge", 0x2265},      Entity{"gt", 0x003E},      Entity{"hArr", 0x21D4},
    Entity{"harr", 0x2194},    Entity{"hearts", 0x2665},  Entity{"hellip", 0x2026},
    Entity{"iacute", 0x00ED},  Entity{"icirc", 0x00EE},   Entity{"iexcl", 0x00A1},
    Entity{"igrave", 0x00EC},  Entity{"image", 0x2111},   Entity{"infin", 0x221E},
    Entity{"int", 0x222B},     Entity{"iota", 0x03B9},    Entity{"iquest", 0x00BF},
    Entity{"isin", 0x2208},    Entity{"iuml", 0x00EF},    Entity{"kappa", 0x03BA},
    Entity{"lArr", 0x21D0},    Entity{"lambda", 0x03BB},  Entity{"lang", 0x2329},
    Entity{"laquo", 0x00AB},   Entity{"larr", 0x2190},    Entity{"lceil", 0x2308},
    Entity{"ldquo", 0x201C},   Entity{"le", 0x2264},      Entity{"lfloor", 0x230A},
    Entity{"lowast", 0x2217},  Entity{"loz", 0x25CA},     Entity{"lrm", 0x200E},
    Entity{"lsaquo", 0x2039},  Entity{"lsquo", 0x2018},   Entity{"lt", 0x003C},
    Entity{"macr", 0x00AF},    Entity{"mdash", 0x2014},   Entity{"micro", 0x00B5},
    Entity{"middot", 0x00B7},  Entity{"minus", 0x2212},   Entity{"mu", 0x03BC},
    Entity{"nabla", 0x2207},   Entity{"nbsp", 0x00A0},    Entity{"ndash", 0x2013},
    Entity{"ne", 0x2260},      Entity{"ni", 0x220B},      Entity{"not", 0x00AC},
    Entity{"notin", 0x2209},   Entity{"nsub", 0x2284},    Entity{"ntilde", 0x00F1},
    Entity{"nu", 0x03BD},      Entity{"oacute", 0x00F3},  Entity{"ocirc", 0x00F4},
    Entity{"oelig", 0x0153},   Entity{"ograve", 0x00F2},  Entity{"oline", 0x203E},
    Entity{"omega", 0x03C9},   Entity{"omicron", 0x03BF}, Entity{"oplus", 0x2295},
    Entity{"or", 0x2228},      Entity{"ordf", 0x00AA},    Entity{"ordm", 0x00BA},
    Entity{"oslash", 0x00F8},  Entity{"otilde", 0x00F5},  Entity{"otimes", 0x2297},
    Entity{"ouml", 0x00F6},    Entity{"para", 0x00B6},    Entity{"part", 0x2202},
    Entity{"permil", 0x2030},  Entity{"perp", 0x22A5},    Entity{"phi", 0x03C6},
    Entity{"pi", 0x03C0},      Entity{"piv", 0x03D6},     Entity{"plusmn", 0x00B1},
    Entity{"pound", 0x00A3},   Entity{"prime", 0x2032},   Entity{"prod", 0x220F},
    Entity{"prop", 0x221D},    Entity{"psi", 0x03C8},     Entity{"quot", 0x0022},
    Entity{"rArr", 0x21D2},    Entity{"radic", 0x221A},   Entity{"rang", 0x232A},
    Entity{"raquo", 0x00BB},   Entity{"rarr", 0x2192},    Entity{"rceil", 0x2309},
    Entity{"rdquo", 0x201D},   Entity{"real", 0x211C},    Entity{"reg", 0x00AE},
    Entity{"rfloor", 0x230B},  Entity{"rho", 0x03C1},     Entity{"rlm", 0x200F},
    Entity{"rsaquo", 0x203A},  Entity{"rsquo", 0x2019},   Entity{"sbquo", 0x201A},
    Entity{"scaron", 0x0161},  Entity{"sdot", 0x22C5},    Entity{"sect", 0x00A7},
    Entity{"shy", 0x00AD},     Entity{"sigma", 0x03C3},   Entity{"sigmaf", 0x03C2},
    Entity{"sim", 0x223C},     Entity{"spades", 0x2660},  Entity{"sub", 0x2282},
    Entity{"sube", 0x2286},    Entity{"sum", 0x2211},     Entity{"sup", 0x2283},
    Entity{"sup1", 0x00B9},    Entity{"sup2", 0x00B2},    Entity{"sup3", 0x00B3},
    Entity{"supe", 0x2287},    Entity{"szlig", 0x00DF},   Entity{"tau", 0x03C4},
    Entity{"there4", 0x2234},  Entity{"theta", 0x03B8},   Entity{"thetasym", 0x03D1},
    Entity{"thinsp", 0x2009},  Entity{"thorn", 0x00FE},   Entity{"tilde", 0x02DC},
    Entity{"times", 0x00D7},   Entity{"trade", 0x2122},   Entity{"uArr", 0x21D1},
    Entity{"uacute", 0x00FA},  Entity{"uarr", 0x2191},    Entity{"ucirc", 0x00FB},
    Entity{"ugrave", 0x00F9},  Entity{"uml", 0x00A8},     Entity{"upsih", 0x03D2},
    Entity{"upsilon", 0x03C5}, Entity{"uuml", 0x00FC},    Entity{"weierp", 0x2118},
    Entity{"xi", 0x03BE},      Entity{"yacute", 0x00FD},  Entity{"yen", 0x00A5},
    Entity{"yuml", 0x00FF},    Entity{"zeta", 0x03B6},    Entity{"zwj", 0x200D},
    Entity{"zwnj", 0x200C},
};

// Runs during compilation, which is why it is constexpr and walks the table with a plain loop.
// Comparing neighbours is enough, since the order is transitive: if each name is less than the
// next, the whole table ascends.
constexpr bool sorted_and_unique() {
  // Starts at 1 because each step looks back at the entry before it; a table of one entry would
  // pass without a comparison.
  for (size_t i = 1; i < kEntities.size(); ++i) {
    // The strict comparison rejects duplicates as well as misplaced names: two neighbouring "amp"
    // entries are not less than each other, so the result is false. Upper case sorts before lower
    // case, so "Zeta" comes before "aacute", and a prefix sorts before the longer name, so "sup"
    // comes before "sup1".
    if (!(kEntities[i - 1].name < kEntities[i].name)) return false;
  }
  return true;
}
// Without this, an entry added in the wrong place would compile and some lookups would miss names
// that are in the table. It does not check lengths: a new name of more than eight characters also
// needs the limit in the lookup raised, or it is never found.
static_assert(sorted_and_unique(), "the entity table must stay sorted for binary search");

}  // namespace

// Taken from the array's deduced size, so it follows the table when entries are added or removed.
size_t xhtml_size() { return kEntities.size(); }

// Receives the text between the ampersand and the semicolon; references that begin with a number
// sign are handled by the caller and do not get here. The length test turns away an empty name, as
// in "&;", and overlong text before any string is compared. The name is only read during the call.
std::optional<char32_t> xhtml(std::string_view name) {
  // No name in the set is longer than eight characters.
  if (name.empty() || name.size() > 8) return std::nullopt;
  // Finds the first entry whose name is not less than the one sought, in at most eight comparisons
  // for the 253 entries. The comparator takes an entry on the left and a bare name on the right,
  // so no temporary entry has to be built for the key.
  const auto* it = std::lower_bound(kEntities.begin(), kEntities.end(), name,
                                    [](const Entity& e, std::string_view n) { return e.name < n; });
  // The search gives an insertion point, not a match, so the name must still be compared. "Amp"
  // lands on "Aring" and is refused, which keeps matching case-sensitive. "zz" sorts after the
  // last entry and gives the end, so that test has to come before the dereference.
  if (it == kEntities.end() || it->name != name) return std::nullopt;
  // The value is a code point, not encoded text: "nbsp" gives U+00A0, which the reader then
  // appends as the two UTF-8 bytes C2 A0.
  return it->code_point;
}

}  // namespace kuv_parser::lexer::jsx
