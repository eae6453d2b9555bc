export function f(): void {}
const g = 1;
