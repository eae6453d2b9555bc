var a = 1;
var b = 2;
var d = 3;
{ a, b as c };
{ };
{ a, d };
* as N from "m";
* from "m";
{ a as `default` } from "m";
