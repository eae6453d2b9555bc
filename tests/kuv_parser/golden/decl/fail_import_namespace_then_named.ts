import * as ns, { a } from "m";
