import Foo from "p.q.Foo";
import "p.q";
import * as ns from "p.q";
import { a, b } from "p.q";
