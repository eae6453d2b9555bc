import { a as b, c } from "m";
import { Point as P } from "geometry";
const x: P = make();
