'use strict';
// The documentation against the code: every key the options reader takes
// has its row in the options table of docs/api.md, and every relative link
// of the README and of docs/ leads to a file, and a heading, that exist.
// Reads files only; needs no build.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const root = path.resolve(__dirname, '..', '..');
const read = (file) => fs.readFileSync(path.join(root, file), 'utf8');

// The records of the options reader and the prefix a key of each takes in
// the table. A record that is not here fails the test, so that a new one
// is documented (and placed here) rather than passed over.
const RECORD_PREFIX = {
  ParseOptions: '',
  KotlinOptions: '',
  SwiftOptions: '',
  InputOptions: 'input.',
  OutputOptions: 'output.',
};

// Every (record, key) that src/kuv/options.hpp declares as a field.
function optionKeys(header) {
  const fields = [...header.matchAll(/OptionField<&(\w+)::(\w+)>\{"([^"]*)"\}/g)];
  // A field written some other way would be missed: count them apart.
  const declared = (header.match(/OptionField<&/g) || []).length;
  assert.equal(fields.length, declared, 'an OptionField declaration the test cannot read');
  assert.ok(fields.length > 0, 'no option fields found');
  return fields.map(([, record, , key]) => {
    assert.ok(record in RECORD_PREFIX, `options record ${record} has no place in docs/api.md`);
    return RECORD_PREFIX[record] + key;
  });
}

// The first cells of the rows of the table under "## Options" in api.md.
function optionRows(api) {
  const section = api.split(/^## /m).find((part) => part.startsWith('Options\n'));
  assert.ok(section, 'docs/api.md has no "## Options" section');
  return new Set([...section.matchAll(/^\| `([^`]+)` \|/gm)].map((m) => m[1]));
}

function missingOptionRows(header, api) {
  const rows = optionRows(api);
  return [...new Set(optionKeys(header))].filter((key) => !rows.has(key));
}

// Heading anchors as the usual Markdown renderers make them: lower case,
// punctuation other than '-' and '_' dropped, spaces made '-', repeats
// numbered.
function anchors(markdown) {
  const seen = new Map();
  const result = new Set();
  for (const [, title] of stripBlocks(markdown).matchAll(/^#{1,6}\s+(.*?)\s*#*\s*$/gm)) {
    const base = title.toLowerCase().replace(/[^\p{L}\p{N}\s_-]/gu, '').trim().replace(/\s/g, '-');
    const n = seen.get(base) || 0;
    seen.set(base, n + 1);
    result.add(n === 0 ? base : `${base}-${n}`);
  }
  return result;
}

// The text without fenced or indented code blocks, where '#' and brackets
// are no Markdown.
function stripBlocks(markdown) {
  return markdown.replace(/^```[\s\S]*?^```/gm, '').replace(/^(?: {4}|\t).*$/gm, '');
}

// The same without code spans too.
function stripCode(markdown) {
  return stripBlocks(markdown).replace(/(`+)[\s\S]*?\1/g, '');
}

function markdownFiles() {
  const docs = fs.readdirSync(path.join(root, 'docs'))
    .filter((name) => name.endsWith('.md'))
    .map((name) => path.join('docs', name));
  return ['README.md', ...docs];
}

// Every relative link of `files` that does not lead to an existing file (and
// heading, when it names one), as "file: target".
function brokenLinks(files, readFile) {
  const broken = [];
  for (const file of files) {
    const text = stripCode(readFile(file));
    for (const [, target] of text.matchAll(/\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g)) {
      if (/^[a-z][a-z0-9+.-]*:/i.test(target)) continue;  // http:, mailto: ...
      const [where, anchor] = target.split('#');
      const linked = where === '' ? file : path.join(path.dirname(file), decodeURI(where));
      if (!fs.existsSync(path.join(root, linked))) {
        broken.push(`${file}: ${target} (no such file)`);
        continue;
      }
      if (anchor === undefined) continue;
      if (!linked.endsWith('.md') || !anchors(readFile(linked)).has(decodeURI(anchor))) {
        broken.push(`${file}: ${target} (no such heading)`);
      }
    }
  }
  return broken;
}

test('every key the options reader takes has a row in the options table of docs/api.md', () => {
  const header = read('src/kuv/options.hpp');
  const api = read('docs/api.md');
  assert.deepEqual(missingOptionRows(header, api), []);
  // The check itself: a key left out of the table is found.
  for (const key of ['output.logFilename', 'allowImportWithoutSpecifiers', 'input']) {
    const without = api.replace(new RegExp(`^\\| \`${key.replace('.', '\\.')}\` \\|.*\\n`, 'm'), '');
    assert.notEqual(without, api, `no row of ${key} to take out`);
    assert.deepEqual(missingOptionRows(header, without), [key]);
  }
});

test('every relative link of README.md and docs/ leads to an existing file and heading', () => {
  const files = markdownFiles();
  for (const doc of ['api.md', 'bundling.md', 'outputs.md', 'internals.md', 'building.md']) {
    assert.ok(files.includes(path.join('docs', doc)), `docs/${doc} is missing`);
  }
  const readFile = (file) => read(file);
  const links = files.flatMap((file) => [...stripCode(read(file)).matchAll(/\]\(([^)]+)\)/g)]);
  assert.ok(links.length > 0, 'no links found');
  assert.deepEqual(brokenLinks(files, readFile), []);
});

test('a broken link or heading is reported, and links inside code are not links', () => {
  const texts = {
    'README.md': [
      '# Top', '## A heading, with `code` and (marks)', '',
      '[fine](docs/api.md#options) [here](#a-heading-with-code-and-marks) [site](https://x.y/z)',
      '[gone](docs/nope.md) [lost](docs/api.md#no-such-heading) [local](#nowhere)',
      '`[in code](docs/nope2.md)`', '', '    [indented](docs/nope3.md)', '',
    ].join('\n'),
  };
  const readFile = (file) => texts[file] ?? read(file);
  assert.deepEqual(brokenLinks(['README.md'], readFile), [
    'README.md: docs/nope.md (no such file)',
    'README.md: docs/api.md#no-such-heading (no such heading)',
    'README.md: #nowhere (no such heading)',
  ]);
});
