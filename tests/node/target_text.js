'use strict';
// Reads printed Kotlin or Swift text as those compilers' lexers do, far
// enough to tell code from comments and strings: both targets nest block
// comments, Kotlin strings hold `${...}` templates and Swift strings `\(...)`
// interpolations (code again, strings inside), Swift has `#"..."#` raw
// strings. The injection tests and the request fuzz use it to list the
// declarations a compiler of the output would see, so that a comment left
// open by the printer, and closed by a later string, shows as a declaration
// the source did not have.

const KEYWORDS = {
  kotlin: new Set(['fun', 'class', 'interface', 'object', 'typealias', 'val', 'var']),
  swift: new Set(['func', 'class', 'struct', 'enum', 'protocol', 'typealias', 'let', 'var',
    'extension']),
};

const isNameStart = (c) => /[\p{L}\p{Nl}_$]/u.test(c);
const isNamePart = (c) => /[\p{L}\p{Nl}\p{Nd}\p{Mn}\p{Mc}\p{Pc}_$]/u.test(c);

// The code tokens of `text` (names, and every other character one by one)
// and whether the text ended inside a comment or a string.
function codeTokens(text, target) {
  const kotlin = target === 'kotlin';
  const tokens = [];
  let i = 0;
  let unclosed = null;

  // Skips a block comment starting at `i` ("/*"), nested ones included.
  function blockComment() {
    let depth = 0;
    while (i < text.length) {
      if (text.startsWith('/*', i)) {
        depth += 1;
        i += 2;
      } else if (text.startsWith('*/', i)) {
        depth -= 1;
        i += 2;
        if (depth === 0) return;
      } else {
        i += 1;
      }
    }
    unclosed = unclosed || 'comment';
  }

  // Skips a string starting at `i`; its templates or interpolations are
  // read as code up to their closing bracket.
  function string() {
    let hashes = 0;
    if (!kotlin) while (text[i] === '#') { hashes += 1; i += 1; }
    const triple = text.startsWith('"""', i);
    const close = (triple ? '"""' : '"') + '#'.repeat(hashes);
    i += triple ? 3 : 1;
    const escape = '\\' + '#'.repeat(hashes);
    while (i < text.length) {
      if (text.startsWith(close, i)) {
        i += close.length;
        if (triple && kotlin) while (text[i] === '"') i += 1;
        return;
      }
      if (!triple && (text[i] === '\n' || text[i] === '\r')) {
        unclosed = unclosed || 'string';
        return;
      }
      if (kotlin && text.startsWith('${', i)) {
        i += 2;
        code('}');
      } else if (!kotlin && text.startsWith(escape + '(', i)) {
        i += escape.length + 1;
        code(')');
      } else if (text.startsWith(escape, i) && (kotlin ? !triple : true)) {
        i += escape.length + 1;
      } else {
        i += 1;
      }
    }
    unclosed = unclosed || 'string';
  }

  // Reads code up to the bracket `end` that closes it (or to the text's end).
  function code(end) {
    let depth = 0;
    while (i < text.length) {
      const c = text[i];
      if (end && depth === 0 && c === end) {
        i += 1;
        return;
      }
      if (text.startsWith('//', i)) {
        while (i < text.length && text[i] !== '\n' && text[i] !== '\r') i += 1;
      } else if (text.startsWith('/*', i)) {
        blockComment();
      } else if (c === '"' || (!kotlin && c === '#' && /^#+"/.test(text.slice(i, i + 64)))) {
        string();
      } else if (kotlin && c === "'") {
        i += text[i + 1] === '\\' ? 3 : 2;
        while (i < text.length && text[i] !== "'" && text[i] !== '\n') i += 1;
        i += 1;
      } else if (c === '`') {
        const stop = text.indexOf('`', i + 1);
        const name = text.slice(i + 1, stop < 0 ? text.length : stop);
        tokens.push(name);
        i = stop < 0 ? text.length : stop + 1;
      } else if (isNameStart(c)) {
        let j = i + 1;
        while (j < text.length && isNamePart(text[j])) j += 1;
        tokens.push(text.slice(i, j));
        i = j;
      } else {
        if (c === '(' || c === '{' || c === '[') depth += 1;
        if (c === ')' || c === '}' || c === ']') depth -= 1;
        if (!/\s/.test(c)) tokens.push(c);
        i += 1;
      }
    }
  }

  code(null);
  return { tokens, unclosed };
}

// The names the output declares, as a compiler of the target reads it:
// `fun f`, `class C`, `val v`, `func f`, `let v`, ... (type parameters after
// `fun` skipped), and whether the text ended inside a comment or a string.
function declarationsOf(text, target) {
  const { tokens, unclosed } = codeTokens(text, target);
  const keywords = KEYWORDS[target];
  const names = [];
  for (let k = 0; k < tokens.length; k++) {
    if (!keywords.has(tokens[k])) continue;
    let n = k + 1;
    if (tokens[n] === '<') {
      let depth = 0;
      for (; n < tokens.length; n++) {
        if (tokens[n] === '<') depth += 1;
        if (tokens[n] === '>' && --depth === 0) break;
      }
      n += 1;
    }
    if (n < tokens.length && isNameStart(tokens[n][0] || '')) names.push(tokens[n]);
  }
  return { names, unclosed };
}

module.exports = { codeTokens, declarationsOf };
