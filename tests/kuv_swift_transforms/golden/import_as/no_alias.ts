import x from "m";
import * as ns from "n";
import { "a-b" as ab } from "o";
import "p";
console.log(x, ns, ab);
