import Bar from "p.q.Foo";
import oo from "p.q.Foo";
import { a, b as c } from "p.q";
