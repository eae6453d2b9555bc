// A generated dialect module for the benchmarks: repeated chunks of
// declarations, functions, classes, loops, branches, templates, object
// literals, a switch and a try statement, all of which parse cleanly and
// print as Kotlin.
#pragma once

#include <string>

namespace kuv_bench {

inline void append_dialect_chunk(std::string& out, size_t n) {
  const std::string k = std::to_string(n % 97);
  out += "// chunk " + k + "\n";
  out += "const limit" + k + ": number = 10;\n";
  out += "let total" + k + " = 0, name" + k + " = \"caf\u00e9 $" + k + "\";\n";
  out += "function sum" + k + "(items: number[], scale: number = 2): number {\n";
  out += "  let acc = 0;\n";
  out += "  for (const item of items) {\n";
  out += "    if (item > limit" + k + ") { acc += item * scale; }\n";
  out += "    else if (item < 0) continue;\n";
  out += "    else acc = acc - (item << 2 | 1);\n";
  out += "  }\n";
  out += "  return acc;\n";
  out += "}\n";
  out += "class Box" + k + " {\n";
  out += "  value: string = `v${total" + k + "} of ${name" + k + "}`;\n";
  out += "  constructor(public size: number) {}\n";
  out += "  grow(by: number): void { this.size = this.size + by; }\n";
  out += "}\n";
  out += "const point" + k + " = { x: 1, y: [1, 2, 3], label: 'p' + " + k + " };\n";
  out += "while (queue.length > 0) { const next = queue.pop(); visit(next, (a) => a + 1); }\n";
  out += "switch (kind" + k + ") {\n  case 1: handleOne(); break;\n  default: fallback();\n}\n";
  out += "try { risky" + k + "(); } catch (e) { report(e); } finally { cleanup(); }\n";
}

inline std::string make_dialect_input(size_t target_bytes) {
  std::string out;
  out.reserve(target_bytes + 4096);
  size_t n = 0;
  while (out.size() < target_bytes) append_dialect_chunk(out, n++);
  return out;
}

}  // namespace kuv_bench
