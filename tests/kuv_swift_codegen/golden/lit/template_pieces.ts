const t = `a\nb\`c\x41\${d}"""e`;
const u = `\u{1F600}\r\0\u2028${x}$`;
const v = `line1
line2`;
