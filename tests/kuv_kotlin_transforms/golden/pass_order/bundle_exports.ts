// OPTIONS: {"exports": true}
import A from 'a';
export class B {}
const c = 1;
export { c };
