const a = `text ${b} more`;
const e = ``;
function f(): void {
  if (x) {
    const t = `x${y}z`;
  }
}
