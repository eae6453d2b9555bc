{ a, b,  };
{ a, b };
{ };
{ a as b } from "m";
* as ns from "m";
* from "m";
