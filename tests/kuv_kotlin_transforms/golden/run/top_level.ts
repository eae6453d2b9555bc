import { a } from "a";
a();
b();
const x = 1;
c();
function f(): void {
  d();
}
{
  e();
}
g();
export const y = 2;
label: for (;;) {
  break label;
}
