import A from 'a';
export class B {}
const c = 1;
export { c };
export function f(): void {}
export const d = 2;
export default c;
export * from 'm';
function g(): number { return c; }
