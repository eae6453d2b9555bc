function f(f: number): number { return f; }
function g({ a }: Obj, b: string): void {}
async function load(url: string): Promise<string> { return url; }
export function skipped(): void {}
function rest(a: number, ...more: number[]): void {}
