import { a } from "m";
import { Size } from "./m";
import { e as f, g } from "m";
const v: f = g(a);
