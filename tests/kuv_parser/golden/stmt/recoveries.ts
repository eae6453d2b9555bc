if (a b
try {}
catch (e) {}
let z = 1 junk more
{ a;
