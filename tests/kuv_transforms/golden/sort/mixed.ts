const a = 1;
import { B } from 'b';
function f(): void {}
import 'c';
export { a } from 'm';
export * from 'n';
import type { T } from 't';
