import b.B;
import c;
import t.T;
val a = 1;
fun f(): Unit {}
{ a } from "m";
* from "n";
