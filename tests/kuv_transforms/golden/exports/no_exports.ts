import A from 'a';
const c = 1;
function g(): number { return c; }
