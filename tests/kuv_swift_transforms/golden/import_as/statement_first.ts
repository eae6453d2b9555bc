const x = 1;
import { a as b } from "m";
import { c as c } from "n";
